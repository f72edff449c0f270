// Hot paths of the object layer: value conversion, event delivery, late-bound
// calls and memory-stream writes.
#include <benchmark/benchmark.h>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Variant.h"

using namespace kv::com;

namespace {

struct ITick : IUnknown {
    static constexpr IID iid = guid("{3E1A7F64-2C11-4B0C-9C3E-5D6A7B8C9D01}");
    using Base = IUnknown;
    virtual HRESULT tick(int n) = 0;
};
// The handler is a single addition, so the measured time is that of delivery and not of work in
// the sink.
class Tick : public ComObject<ITick> {
public:
    HRESULT tick(int n) override
    {
        sum += n;
        return S_OK;
    }
    long sum = 0;
};

struct IAdder : IDispatch {
    static constexpr IID iid = guid("{3E1A7F64-2C11-4B0C-9C3E-5D6A7B8C9D02}");
    using Base = IDispatch;
};
class Adder : public DispatchObject<Adder, IAdder> {
public:
    static const DispatchTable<Adder>& dispatchTable()
    {
        // Built on the first call and then shared by all Adder objects. The id 1 is the one
        // BM_InvokeByDispid passes to Invoke, so the two have to stay in step.
        static const DispatchTable<Adder> table{
            {"Add", 1, DISPATCH_METHOD, {VT_I4, VT_R8}, [](Adder&, DispatchArgs& a) { return Variant(a[0].toInt32() + a[1].toDouble()); }}};
        return table;
    }
};

void BM_VariantTextToDouble(benchmark::State& state)
{
    const Variant v("12345.678");
    // The Variant is built outside the loop, so the conversion alone is timed. DoNotOptimize keeps
    // the compiler from dropping a result that nobody reads.
    for (auto _ : state) benchmark::DoNotOptimize(v.toDouble());
}
BENCHMARK(BM_VariantTextToDouble);

void BM_VariantDoubleToText(benchmark::State& state)
{
    const Variant v(12345.678);
    for (auto _ : state) benchmark::DoNotOptimize(v.toString());
}
BENCHMARK(BM_VariantDoubleToText);

void BM_FireToSinks(benchmark::State& state)
{
    auto point = make<ConnectionPoint<ITick>>();
    std::vector<ComPtr<Tick>> sinks;
    for (int i = 0; i < state.range(0); ++i) {
        sinks.push_back(make<Tick>());
        point->advise(sinks.back());
    }
    for (auto _ : state) point->fire([](ITick* s) { return s->tick(1); });
    // Counts one item per sink called, so the rates for 1 and 16 sinks can be compared per
    // delivery.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FireToSinks)->Arg(1)->Arg(16);

void BM_InvokeByDispid(benchmark::State& state)
{
    ComPtr<IAdder> adder = make<Adder>();
    // DISPPARAMS holds arguments last to first, so this is Add(40, 2.5): 40 meets the VT_I4
    // parameter, 2.5 the VT_R8 one, and the sum is 42.5.
    Variant args[2] = {Variant(2.5), Variant(40)};
    DISPPARAMS params{args, nullptr, 2, 0};
    Variant result;
    for (auto _ : state) {
        adder->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_InvokeByDispid);

void BM_MemoryStreamWrite4K(benchmark::State& state)
{
    std::vector<uint8_t> chunk(4096, 7);
    for (auto _ : state) {
        // A new stream for each iteration puts creation, growth from empty and release into the
        // measured time. One iteration writes 256 times 4096 bytes, which is 1 MiB.
        ComPtr<IStream> s = createMemoryStream();
        for (int i = 0; i < 256; ++i) s->Write(chunk.data(), 4096, nullptr);
    }
    state.SetBytesProcessed(state.iterations() * 256 * 4096);
}
BENCHMARK(BM_MemoryStreamWrite4K);

}  // namespace

BENCHMARK_MAIN();
