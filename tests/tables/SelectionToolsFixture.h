#pragma once
// The shown program with the countries (a copy in a scratch folder, its table
// window open) and a small layer of people whose names hold quotes, for the
// selection tool windows reached through the Selection menu.
#include <ogrsf_frmts.h>

#include <QListWidget>
#include <vector>

#include "common/controls/CLayerComboBox.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/WindowMessages.h"
#include "tests/tables/CountriesTableFixture.h"

class SelectionToolsTest : public CountriesTableTest {
public:
    // Names of the people layer: quotes a clause must keep inside one literal.
    static constexpr const char* kHostileName = "x' OR '1'='1";
    static constexpr int kPeople = 305;

protected:
    void SetUp() override
    {
        CountriesTableTest::SetUp();
        const std::string path = folder.toStdString() + "/people.gpkg";
        ASSERT_TRUE(writePeople(path));
        ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false));
        people = layers->layer(0);
        ASSERT_EQ(people->name(), "people");
    }

    // NAME: "O'Neil", the hostile name, then "P<i>"; AGE = i % 10 (row 7: NULL); POINTS = i.
    static bool writePeople(const std::string& path)
    {
        kv::engine::ensureGdal();
        auto ds = kv::engine::createVectorDataset("GPKG", path, kv::engine::dataFormats());
        if (!ds) return false;
        OGRLayer* layer = ds->CreateLayer("people", nullptr, wkbPoint, nullptr);
        OGRFieldDefn name("NAME", OFTString), age("AGE", OFTInteger), points("POINTS", OFTReal);
        layer->CreateField(&name);
        layer->CreateField(&age);
        layer->CreateField(&points);
        for (int i = 0; i < kPeople; ++i) {
            OGRFeature f(layer->GetLayerDefn());
            const std::string n = i == 0 ? "O'Neil" : i == 1 ? kHostileName
                                                             : "P" + std::to_string(i);
            f.SetField("NAME", n.c_str());
            if (i == 7) f.SetFieldNull(1);
            else
                f.SetField("AGE", i % 10);
            f.SetField("POINTS", i + 0.5);
            OGRPoint p(i % 20, i / 20);
            f.SetGeometry(&p);
            if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
        }
        return true;
    }

    bool run(int id) { return program.frame->router()->execute(id); }
    bool commandEnabled(int id)
    {
        QAction* a = program.frame->router()->action(id);
        program.frame->router()->updateAction(a);
        return a->isEnabled();
    }
    template <class W>
    static W* control(QWidget* dialog, int id)
    {
        return dynamic_cast<W*>(kv::framework::findControl(dialog, id));
    }
    // Chooses the layer in a layer combo as a user does.
    static void chooseLayerIn(QWidget* dialog, int comboId, IMapLayer* layer)
    {
        auto* combo = control<CLayerComboBox>(dialog, comboId);
        ASSERT_TRUE(combo);
        const int at = combo->FindLayer(layer);
        ASSERT_GE(at, 0);
        combo->setCurrentIndex(at);
        Q_EMIT combo->activated(at);
    }
    static std::vector<QString> texts(QListWidget* list)
    {
        std::vector<QString> out;
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text());
        return out;
    }
    static std::vector<int32_t> selectedIdsOf(IUnknown* layer)
    {
        auto s = kv::com::query<IFeatureSelection>(layer);
        std::vector<int32_t> ids;
        for (int32_t i = 0; s && i < s->count(); ++i) ids.push_back(s->idAt(i));
        return ids;
    }
    static int32_t selectedCount(IUnknown* layer) { return kv::com::query<IFeatureSelection>(layer)->count(); }

    kv::com::ComPtr<IMapLayer> people;
};
