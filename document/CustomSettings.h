#pragma once
// The user settings of the profile section "Custom". One table gives each
// setting's key, member, type and default; the defaults, the loading and the
// saving all go through it, so a setting is named in one place.
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <variant>

namespace kv::registry {
class Key;
}

struct CustomSettings {
    // Every member starts at its default from the table.
    CustomSettings();

    int selectiontype;
    int selectiontolerance;
    int showsplash;
    int newlyvisible;
    int upzoomout;
    int zoommapcenter;
    int antialiasing;
    int loadtemplate;
    QString templatename;
    int attrafteredit;
    int sizingwhenmovevertex;
    int decimalplace;
    int pyramidask;
    int resizeview;
    int scaledecimalplace;
    int showsnaptip;
    int snaptoediting;
    int snapunit;
    double snaptolerance;
    uint16_t language;
    int tablesysfont;
    QString tablefont;
    int tableCodePage;
    int tablefontsize;
    uint32_t tableselcolor;
    uint32_t tabletextcolor;
    uint32_t tablehighlightcolor;
    QString conectionAccount;
    QString conectionPassword;
    int tocsysfont;
    QString tocfont;
    int tocfontsize;
    QString filllegendpath;
    QString linelegendpath;
};

// One row of the table. Numbers are stored as DWORD values, texts as strings;
// a decimal number is stored as text with a point ("7.000000"), and a secret
// as text protected for the user's account, never in the clear.
struct CustomSetting {
    enum class Kind { Number,
                      Text,
                      Decimal,
                      Secret };
    using Member = std::variant<int CustomSettings::*, uint16_t CustomSettings::*, uint32_t CustomSettings::*,
                                double CustomSettings::*, QString CustomSettings::*>;
    const char* key;
    Kind kind;
    Member member;
    double number;     // default of Number and Decimal
    const char* text;  // default of Text and Secret
};

std::span<const CustomSetting> customSettingsTable();

// Why a value was not taken or not written, for the user's log.
using CustomSettingsNote = std::function<void(const QString&)>;

// Reads every setting of the table from the key. A value that is missing
// keeps the member as it is; one of the wrong type keeps it too, with a note.
void loadCustomSettings(const kv::registry::Key& key, CustomSettings& settings, const CustomSettingsNote& note);
// Writes every setting of the table into the key.
void saveCustomSettings(kv::registry::Key& key, const CustomSettings& settings, const CustomSettingsNote& note);
