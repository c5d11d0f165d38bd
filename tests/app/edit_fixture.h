/*
 * Builds the fixture in an order the tests depend on: the ship is written first, then the log's
 * info lines are routed to both infoLines and the host, then the workspace is made and, if asked,
 * given a RecordingScene before openChosen, so the notices of the load are recorded too.
 * RecordingScene turns each WorkspaceChange into a "what index" text and passes the kinds it does
 * not handle to the virtual chunkChange, which subclasses extend. Its pick returns the preset hits
 * and remembers where it was asked. The helpers find tree nodes by key or by shown text, and
 * readBack reopens a saved file.
 */
#pragma once
// A loaded workspace for the editing command tests: the ship
//   Hull (0) -> Gun (1) -> Barrel (2)
//            -> Engine (3)
// written to a temp folder and opened through the load pipeline, with a
// scene that records the editing hooks it is asked for.

#include <memory>
#include <string>
#include <vector>

#include "app/object_commands.h"
#include "app/scripted_ui_host.h"
#include "app/workspace.h"
#include "geometry/geometry_reader.h"
#include "geometry/geometry_writer.h"
#include "panels/hierarchy.h"
#include "support/ship_builder.h"
#include "support/temp_dir.h"

namespace skelvar::test {

// Records the object notices as "what index" texts (the names of what the
// preview does for them); pick answers with `hits`.
class RecordingScene : public WorkspaceScene {
public:
    std::vector<std::string> calls;
    // Every change is kept here, including those handed to chunkChange.
    std::vector<WorkspaceChange> changes;
    std::vector<PickTarget> hits;
    // Stay -1 until pick is first called.
    int pickedX = -1, pickedY = -1;

    void workspaceChanged(Workspace&, const WorkspaceChange& c) override
    {
        changes.push_back(c);
        switch (c.what) {
        case Change::ObjectAdded: note("added", c.index); break;
        case Change::ObjectReparented: note("attach", c.index); break;
        case Change::ObjectRenamed: note("renamed", c.index); break;
        case Change::ObjectDeleted: note("deleted", c.index); break;
        case Change::ObjectShown: note(c.flag ? "show" : "hide", c.index); break;
        // other is the node losing the highlight and index the one gaining it; a side below 0 is
        // skipped, and the unhighlight is always noted first.
        case Change::SelectionChanged:
            if (c.other >= 0)
                note("unhighlight", c.other);
            if (c.index >= 0)
                note("highlight", c.index);
            break;
        case Change::ObjectMesh: note("rebuild", c.index); break;
        case Change::ObjectMatrix: note("frame", c.index); break;
        default: chunkChange(c); break;
        }
    }
    virtual void chunkChange(const WorkspaceChange&) {}
    std::vector<PickTarget> pick(Workspace&, int x, int y) override
    {
        pickedX = x;
        pickedY = y;
        return hits;
    }

    // Exact match on the whole text, so "chunk-hide 1" does not match "chunk-hide 12".
    bool called(const std::string& what, int i) const
    {
        const std::string text = what + " " + std::to_string(i);
        for (const auto& c : calls)
            if (c == text)
                return true;
        return false;
    }

protected:
    void note(const char* what, int i) { calls.push_back(std::string(what) + " " + std::to_string(i)); }
};

struct EditFixture {
    TempDir dir;
    ScriptedUiHost host;
    Preferences prefs;
    EventLog log;
    std::unique_ptr<Workspace> ws;
    RecordingScene* scene = nullptr;
    std::string peo;
    std::vector<std::string> infoLines;

    // With withScene false, scene stays null and no notices are recorded.
    explicit EditFixture(bool withScene = true)
    {
        prefs.AlwaysShowBackup = false;
        ShipBuilder b;
        b.material("hull");
        b.material();
        b.material("guns", 2);
        const int hull = b.object("Hull", -1, 2);
        const int gun = b.object("Gun", hull, 1, 2);
        b.object("Barrel", gun);
        b.object("Engine", hull);
        peo = dir.file("ship.peo");
        ShipModel model = b.build();
        saveGeometryFile(model, peo, false, NormalsOptions{}, log);
        // The sink is set after the save and before the open, so infoLines holds the load's lines
        // but not the save's.
        log.setInfoSink([this](const std::string& t) {
            infoLines.push_back(t);
            host.info(t);
        });
        ws = std::make_unique<Workspace>(host, prefs, log);
        if (withScene) {
            auto s = std::make_unique<RecordingScene>();
            scene = s.get();
            ws->setScene(std::move(s));
        }
        // A failed open throws, so a test never starts on an empty workspace.
        if (!ws->openChosen({peo, 1}))
            throw std::runtime_error("the test ship did not load");
    }

    KeyedTree::Position node(const std::string& key) const { return ws->hierarchy.find(key); }
    // Walks the nodes in collection order and returns the first one whose text matches, or kNone.
    KeyedTree::Position nodeNamed(const std::string& text) const
    {
        for (KeyedTree::Position p : ws->hierarchy.collectionOrder())
            if (ws->hierarchy.text(p) == text)
                return p;
        return KeyedTree::kNone;
    }
    void click(const std::string& name) { hierarchyNodeClicked(*ws, nodeNamed(name)); }
    PolygonObject& object(int i) { return ws->model.objects.at(static_cast<std::size_t>(i)); }

    // Reads with its own log, so reading back adds nothing to infoLines.
    static ShipModel readBack(const std::string& path)
    {
        EventLog quiet;
        return readGeometryFile(path, kVersionFS, GeometryReadOptions{}, quiet);
    }
    bool saw(const std::string& info) const
    {
        for (const auto& l : infoLines)
            if (l == info)
                return true;
        return false;
    }
};

} // namespace skelvar::test
