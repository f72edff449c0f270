/*
 * Fills, loads and saves the user settings by walking one constant table whose rows pair a stored
 * key with a pointer to a member. Each pass visits that pointer, so the member's C++ type picks
 * the conversion at compile time, and the row's kind is consulted only to tell a secret from plain
 * text. Loading works on top of values already in place, so the defaults have to be set before it
 * runs. A value that cannot be used is reported through the caller's note function, and the pass
 * goes on with the next row.
 */
#include "document/CustomSettings.h"

#include <array>

#include "common/text/UserSecret.h"
#include "platform/com/NumberChars.h"
#include "platform/registry/RegistryKey.h"

namespace {

using K = CustomSetting::Kind;
using S = CustomSettings;

// The fonts and the language have defaults that depend on the installation;
// the application sets them before it loads (see CKestrava3App::LoadCustomSettings).
const std::array kTable{
    CustomSetting{"selectiontype", K::Number, &S::selectiontype, 6, nullptr},
    CustomSetting{"selectiontolerance", K::Number, &S::selectiontolerance, 3, nullptr},
    CustomSetting{"showsplash", K::Number, &S::showsplash, 1, nullptr},
    CustomSetting{"newlyvisible", K::Number, &S::newlyvisible, 1, nullptr},
    CustomSetting{"upzoomout", K::Number, &S::upzoomout, 1, nullptr},
    CustomSetting{"zoommapcenter", K::Number, &S::zoommapcenter, 0, nullptr},
    CustomSetting{"antialiasing", K::Number, &S::antialiasing, 1, nullptr},
    CustomSetting{"loadtemplate", K::Number, &S::loadtemplate, 1, nullptr},
    CustomSetting{"templatename", K::Text, &S::templatename, 0, "Default"},
    CustomSetting{"attrafteredit", K::Number, &S::attrafteredit, 0, nullptr},
    CustomSetting{"sizingwhenmovevertex", K::Number, &S::sizingwhenmovevertex, 0, nullptr},
    CustomSetting{"decimalplace", K::Number, &S::decimalplace, 4, nullptr},
    CustomSetting{"pyramidask", K::Number, &S::pyramidask, 2, nullptr},
    CustomSetting{"resizeview", K::Number, &S::resizeview, 0, nullptr},
    CustomSetting{"scaledecimalplace", K::Number, &S::scaledecimalplace, 3, nullptr},
    CustomSetting{"showsnaptip", K::Number, &S::showsnaptip, 1, nullptr},
    CustomSetting{"snaptoediting", K::Number, &S::snaptoediting, 0, nullptr},
    CustomSetting{"snapunit", K::Number, &S::snapunit, 0, nullptr},
    CustomSetting{"snaptolerance", K::Decimal, &S::snaptolerance, 7, nullptr},
    CustomSetting{"language", K::Number, &S::language, 1033, nullptr},
    CustomSetting{"tablesysfont", K::Number, &S::tablesysfont, 1, nullptr},
    CustomSetting{"tablefont", K::Text, &S::tablefont, 0, ""},
    CustomSetting{"tableCodePage", K::Number, &S::tableCodePage, 0, nullptr},
    CustomSetting{"tablefontsize", K::Number, &S::tablefontsize, 12, nullptr},
    CustomSetting{"tableselcolor", K::Number, &S::tableselcolor, 0xFFFF, nullptr},
    CustomSetting{"tabletextcolor", K::Number, &S::tabletextcolor, 0, nullptr},
    CustomSetting{"tablehighlightcolor", K::Number, &S::tablehighlightcolor, 65362, nullptr},
    CustomSetting{"conectionAccount", K::Text, &S::conectionAccount, 0, ""},
    CustomSetting{"conectionPassword", K::Secret, &S::conectionPassword, 0, ""},
    CustomSetting{"tocsysfont", K::Number, &S::tocsysfont, 1, nullptr},
    CustomSetting{"tocfont", K::Text, &S::tocfont, 0, ""},
    CustomSetting{"tocfontsize", K::Number, &S::tocfontsize, 12, nullptr},
    CustomSetting{"filllegendpath", K::Text, &S::filllegendpath, 0, ""},
    CustomSetting{"linelegendpath", K::Text, &S::linelegendpath, 0, ""},
};

// A DWORD as the member's type: int and colours keep every bit, the language
// identifier is its low word.
template <typename T>
T fromDword(uint32_t v)
{
    // For example, a stored 0x00010409 gives 0x0409, which is 1033.
    if constexpr (std::is_same_v<T, uint16_t>) return uint16_t(v & 0xFFFF);
    else
        return T(v);
}

}  // namespace

// The span points at the constant table itself, so it stays valid after the call and its rows
// cannot be changed through it.
std::span<const CustomSetting> customSettingsTable() { return kTable; }

// The numeric members have no initialisers of their own, so a new one without a table row would
// start with an indeterminate value.
CustomSettings::CustomSettings()
{
    for (const CustomSetting& row : kTable) {
        // The visitor is compiled once for each member type in the variant, so the type tests
        // inside must be "if constexpr": a branch for texts would not compile for numbers.
        std::visit(
            [&](auto member) {
                auto& value = this->*member;
                using T = std::decay_t<decltype(value)>;
                // The table holds numeric defaults as double, which represents every 32-bit
                // integer exactly, so the cast back loses nothing: 1033.0 becomes 1033 in the
                // uint16_t member.
                if constexpr (std::is_same_v<T, QString>) value = QString::fromUtf8(row.text);
                else
                    value = T(row.number);
            },
            row.member);
    }
}

void loadCustomSettings(const kv::registry::Key& key, CustomSettings& settings, const CustomSettingsNote& note)
{
    // A key that tests false ends the load without a note, and the settings stay as the caller
    // passed them.
    if (!key) return;
    for (const CustomSetting& row : kTable) {
        // Testing for presence first keeps a missing value silent; a read that fails after this
        // point is reported as a value of the wrong type.
        if (!key.hasValue(row.key)) continue;
        std::visit(
            [&](auto member) {
                auto& value = settings.*member;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, double>) {
                    const auto stored = key.getString(row.key);
                    if (!stored) {
                        note(QStringLiteral("Setting \"%1\" is not a text; the default is used.").arg(row.key));
                        // This leaves only the visitor, so the loop still reaches the remaining
                        // rows.
                        return;
                    }
                    if constexpr (std::is_same_v<T, double>) {
                        // The leading number of the text, point as decimal sign; 0 for text that is not one.
                        value = kv::com::leadingDoubleFromChars(*stored);
                    } else if (row.kind == CustomSetting::Kind::Secret) {
                        // Unlike the other failures, a secret that cannot be unprotected does not
                        // keep the member's earlier value: it is emptied, so no password from
                        // before the load stays in use.
                        if (auto plain = kv::text::unprotectUserSecret(QString::fromStdString(*stored))) {
                            value = *plain;
                        } else {
                            value.clear();
                            note(QStringLiteral("The stored connection password cannot be read on this account; it was cleared."));
                        }
                    } else {
                        value = QString::fromStdString(*stored);
                    }
                } else if (const auto stored = key.getDword(row.key)) {
                    value = fromDword<T>(*stored);
                } else {
                    // The member is still untouched here, so the note shows what it held on entry,
                    // which for the language may be a value set by the application and not the
                    // table's. The cast to qint64 suits both int and uint32_t and keeps large
                    // colour values from showing as negative.
                    note(QStringLiteral("Setting \"%1\" is not a number; the default %2 is used.")
                             .arg(row.key)
                             .arg(qint64(value)));
                }
            },
            row.member);
    }
}

// Values still at their defaults are written too, so a default changed later in the table does not
// reach a profile that was saved before.
void saveCustomSettings(kv::registry::Key& key, const CustomSettings& settings, const CustomSettingsNote& note)
{
    for (const CustomSetting& row : kTable) {
        std::visit(
            [&](auto member) {
                const auto& value = settings.*member;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, double>) {
                    // Six fixed decimals are kept: 0.1234567 is stored as "0.123457", so finer
                    // digits do not survive a save and a load.
                    key.setString(row.key, kv::com::doubleToChars(value, std::chars_format::fixed, 6));
                } else if constexpr (std::is_same_v<T, QString>) {
                    if (row.kind != CustomSetting::Kind::Secret) {
                        key.setString(row.key, value.toStdString());
                        return;
                    }
                    // A password that cannot be protected is never written in the clear; the stored value stays.
                    const QString stored = kv::text::protectUserSecret(value);
                    // An empty result for a password that is not empty means that protecting it
                    // failed, and the stored value is left alone. An empty password is still
                    // written, so that clearing it takes effect.
                    if (value.isEmpty() || !stored.isEmpty())
                        key.setString(row.key, stored.toStdString());
                    else
                        note(QStringLiteral("The connection password could not be protected; the stored one was kept."));
                } else {
                    // A negative int wraps to its 32-bit pattern and comes back unchanged through
                    // fromDword: -1 is stored as 0xFFFFFFFF and loads as -1.
                    key.setDword(row.key, uint32_t(value));
                }
            },
            row.member);
    }
}
