#include "editing/CEditUndoRedo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/data/IEditOperation.h"
#include "platform/com/ComObject.h"

namespace {

// A layer that only writes down what it was asked to take back or redo.
class LoggingLayer : public kv::com::ComObject<IEditOperation> {
public:
    LoggingLayer(char name, std::string& log) : name_(name), log_(log) {}
    HRESULT startEditing(bool& started) override
    {
        started = true;
        return S_OK;
    }
    HRESULT stopEditing() override { return S_OK; }
    HRESULT saveEdits() override { return S_OK; }
    void startOperation() override {}
    void stopOperation() override {}
    void undo(int32_t count) override { write('u', count); }
    void redo(int32_t count) override { write('r', count); }
    int32_t pendingEdits() override { return 0; }

private:
    void write(char what, int32_t count)
    {
        if (!log_.empty()) log_ += ' ';
        log_ += what;
        log_ += name_;
        if (count != 1) log_ += std::to_string(count);
    }
    char name_;
    std::string& log_;
};

// An object that reports no edit operations.
class PlainObject : public kv::com::ComObject<IUnknown> {};

// Runs a script on a record: a letter adds that layer, '-' an object without
// edit operations, '0' no object, '(' opens a step, ')' ends it, 'u' undoes,
// 'r' redoes, 'x' resets, 'd' forgets the steps that reach layer B. The steps come back as their layers, a caret
// marking the position.
struct Outcome {
    std::string steps;
    std::string log;
    bool stepOpen = false;
};

Outcome run(const std::string& script)
{
    Outcome out;
    CEditUndoRedo record;
    std::map<char, kv::com::ComPtr<IUnknown>> objects;
    auto object = [&](char c) -> IUnknown* {
        auto& o = objects[c];
        if (!o) {
            if (c == '-')
                o = kv::com::make<PlainObject>().query<IUnknown>();
            else
                o = kv::com::make<LoggingLayer>(c, out.log).query<IUnknown>();
        }
        return o.get();
    };
    for (char c : script) {
        switch (c) {
        case '(': record.OpenStep(); break;
        case ')': record.EndStep(); break;
        case 'u': record.Undo(); break;
        case 'r': record.Redo(); break;
        case 'x': record.Reset(); break;
        case 'd':
            record.DropSteps([&](IUnknown* entry) {
                auto b = objects.find('B');
                return b != objects.end() && b->second.get() == entry;
            });
            break;
        case '0': EXPECT_EQ(record.AddOperation(nullptr), 0); break;
        default: EXPECT_EQ(record.AddOperation(object(c)), 1); break;
        }
    }
    auto nameOf = [&](IUnknown* entry) {
        for (auto& [name, o] : objects)
            if (o.get() == entry) return name;
        return '?';
    };
    for (int32_t s = 0; s <= record.stepCount(); ++s) {
        if (s == record.position()) out.steps += '^';
        if (s == record.stepCount()) break;
        const auto& step = record.steps()[static_cast<size_t>(s)];
        for (int32_t k = 0; k < step.count; ++k) out.steps += nameOf(record.operationAt(step.first + k));
        if (s + 1 < record.stepCount()) out.steps += ' ';
    }
    // Every entry belongs to exactly one step, in array order (those of an
    // open step follow the steps).
    int32_t next = 0;
    for (const auto& step : record.steps()) {
        EXPECT_EQ(step.first, next) << script;
        next += step.count;
    }
    if (!record.stepOpen()) {
        EXPECT_EQ(next, record.operationCount()) << script;
    }
    out.stepOpen = record.stepOpen();
    return out;
}

TEST(EditUndoRedo, StepsPositionAndReplayFollowTheRecord)
{
    struct Case {
        const char* script;
        const char* steps;
        const char* log;
    } cases[] = {
        // Outside a step every entry is a step of its own.
        {"ABC", "A B C^", ""},
        {"ABCuu", "A ^B C", "uC uB"},
        // A new entry drops the undone steps and their entries first.
        {"ABCuuD", "A D^", "uC uB"},
        // One step of two entries, taken back in the order they were added.
        {"(AB)", "AB^", ""},
        {"(AB)u", "^AB", "uA uB"},
        // A layer met twice in a step is asked twice.
        {"(AA)u", "^AA", "uA uA"},
        {"(AB)(CA)uurr", "AB CA^", "uC uA uA uB rA rB rC rA"},
        // A step opened and closed without entries leaves no trace, and keeps
        // the redo tail.
        {"()", "^", ""},
        {"ABu()", "A ^B", "uB"},
        {"ABu()r", "A B^", "uB rB"},
        // The first entry of a step opened after Undo drops the redo tail.
        {"ABu(C)", "A C^", "uB"},
        {"ABu(CD)", "A CD^", "uB"},
        // A step closed empty after Undo still makes the next entry drop the tail.
        {"ABu()C", "A C^", "uB"},
        // Undo at the start and Redo at the end do nothing.
        {"u", "^", ""},
        {"Ar", "A^", ""},
        {"Auur", "A^", "uA rA"},
        // No object is refused and changes nothing.
        {"A0", "A^", ""},
        {"(0)", "^", ""},
        // Entries without edit operations are skipped; the step still counts.
        {"(A-B)u", "^A-B", "uA uB"},
        {"-u", "^-", ""},
        // Reset forgets everything, an open step included.
        {"ABux", "^", "uB"},
        {"(Ax", "^", ""},
        {"(AxBC", "B C^", ""},
        // Forgetting the steps that reach B keeps the others in order, the
        // position after the applied steps that remain, the redo tail
        // redoable.
        {"A(BC)Dd", "A D^", ""},
        {"ABCDuud", "A ^C D", "uD uC"},
        {"ABCDuudr", "A C ^D", "uD uC rC"},
        {"ABAud", "A ^A", "uA"},
        {"A(CB)d", "A^", ""},
        // An open step keeps its entries, which move down with the others.
        {"B(ACd)", "AC^", ""},
        {"B(ACd)u", "^AC", "uA uC"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.script);
        EXPECT_EQ(r.steps, c.steps) << c.script;
        EXPECT_EQ(r.log, c.log) << c.script;
    }
    EXPECT_FALSE(run("(AB)").stepOpen);
    EXPECT_TRUE(run("(A").stepOpen);
    EXPECT_FALSE(run("(Ax").stepOpen);
}

TEST(EditUndoRedo, DroppedEntriesAreReleased)
{
    std::string log;
    auto a = kv::com::make<LoggingLayer>('A', log).query<IUnknown>();
    auto b = kv::com::make<LoggingLayer>('B', log).query<IUnknown>();
    auto refs = [](IUnknown* o) {
        o->AddRef();
        return o->Release();
    };
    const uint32_t alone = refs(b.get());
    {
        CEditUndoRedo record;
        record.AddOperation(a.get());
        record.AddOperation(b.get());
        record.AddOperation(b.get());
        EXPECT_EQ(refs(b.get()), alone + 2);
        record.Undo();
        EXPECT_EQ(refs(b.get()), alone + 2);
        // The redo tail goes with the next entry.
        record.AddOperation(a.get());
        EXPECT_EQ(refs(b.get()), alone + 1);
        record.Reset();
        EXPECT_EQ(refs(b.get()), alone);
        record.AddOperation(b.get());
    }
    EXPECT_EQ(refs(b.get()), alone);
}

}  // namespace
