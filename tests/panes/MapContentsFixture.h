#pragma once
// The shown program with its map contents pane, and layers of the sample data
// added to the active map the way Add Data adds them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <algorithm>
#include <vector>

#include "app/CKestrava3App.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMap.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"

class MapContentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
        ASSERT_TRUE(program.start());
        pane = kv::panes::MapContentsPane();
        ASSERT_TRUE(pane);
        tree = pane->tree();
        map = program.view->GetActiveMap();
        layers = map.query<ILayerGroup>();
    }
    void TearDown() override { CKestrava3App::SetProgramFolder({}); }

    // Adds a sample file to a map or group (the active map when none); its
    // layer comes back.
    kv::com::ComPtr<IMapLayer> add(const char* sample, IUnknown* into = nullptr)
    {
        ComPtrGroup group = into ? kv::com::query<ILayerGroup>(into) : layers;
        std::vector<kv::com::ComPtr<IMapLayer>> before;
        for (int i = 0; i < group->count(); ++i) before.push_back(group->layer(i));
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(into ? into : map.get(),
                                                   QString::fromStdString(kv::test::samplePath(sample)), false, &reason))
            << reason.toStdString();
        EXPECT_EQ(group->count(), int(before.size()) + 1);
        // Rasters go below the other layers: the new one is wherever it went.
        for (int i = 0; i < group->count(); ++i) {
            auto l = group->layer(i);
            if (std::none_of(before.begin(), before.end(), [&](const auto& b) { return b.get() == l.get(); })) return l;
        }
        return {};
    }
    // A layer of count points named "p0", "p1", ... in a grid 200 wide, made
    // on the fly (for runs long enough to watch and cancel); it comes back.
    kv::com::ComPtr<IMapLayer> addManyPoints(int count)
    {
        QString json = QStringLiteral(R"({"type":"FeatureCollection","features":[)");
        for (int i = 0; i < count; ++i)
            json += QStringLiteral(R"(%1{"type":"Feature","properties":{"name":"p%2"},"geometry":{"type":"Point","coordinates":[%3,%4]}})")
                        .arg(i ? QStringLiteral(",") : QString())
                        .arg(i)
                        .arg(i % 200)
                        .arg(i / 200);
        json += QStringLiteral("]}");
        const QString path = QString::fromStdString(kv::test::scratchDir() + "/many.geojson");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json.toUtf8());
        f.close();
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), path, false, &reason)) << reason.toStdString();
        return layers->layer(0);
    }
    kv::com::ComPtr<IMapLayer> addGroup(const char* title, ILayerGroup* into = nullptr)
    {
        auto g = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
        g->setName(title);
        g->setTitle(title);
        (into ? into : layers.get())->add(g.get());
        return g;
    }
    QTreeWidgetItem* node(IUnknown* object) const { return kv::panes::FindItemNode(tree, object, nullptr, true); }
    QTreeWidgetItem* mapNode() const { return kv::panes::FindItemNode(tree, map.get(), nullptr, false); }
    // The labels of a row's children, in tree order.
    static std::vector<std::string> childLabels(QTreeWidgetItem* item)
    {
        std::vector<std::string> out;
        for (int i = 0; item && i < item->childCount(); ++i)
            out.push_back(kv::panes::EntryLabel(kv::panes::GetItemObject(item->child(i)).get()));
        return out;
    }
    static std::vector<std::string> groupTitles(ILayerGroup* g)
    {
        std::vector<std::string> out;
        for (int i = 0; i < g->count(); ++i) out.push_back(g->layer(i)->title());
        return out;
    }
    // Saves the document to path and opens it again; the map and its layers
    // are then the reopened ones.
    bool saveAndReopen(const QString& path)
    {
        if (!program.doc->OnSaveDocument(path) || !program.app->OpenDocumentFile(path)) return false;
        settle();
        map = program.view->GetActiveMap();
        layers = map.query<ILayerGroup>();
        return layers != nullptr;
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    using ComPtrGroup = kv::com::ComPtr<ILayerGroup>;
    kv::framework::ScopedResponders responders;
    kv::test::ShownProgram program;
    CWorkSpaceBar* pane = nullptr;
    CKvMapContent* tree = nullptr;
    kv::com::ComPtr<IMap> map;
    kv::com::ComPtr<ILayerGroup> layers;
};
