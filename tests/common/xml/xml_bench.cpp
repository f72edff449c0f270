// Embedded files and persisted objects go through Base64; stored numbers through
// the text conversions. Both run over whole documents.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/xml/Base64.h"
#include "common/xml/XmlConvert.h"

static void Base64EncodeMegabyte(benchmark::State& state)
{
    std::vector<uint8_t> bytes(1 << 20);
    // 131 is odd, so the low byte runs through all 256 values before it repeats.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131);
    for (auto _ : state) benchmark::DoNotOptimize(kv::xml::base64Encode(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(Base64EncodeMegabyte);

static void Base64DecodeMegabyte(benchmark::State& state)
{
    std::vector<uint8_t> bytes(1 << 20, 0x5A);
    const std::string text = kv::xml::base64Encode(bytes.data(), bytes.size());
    for (auto _ : state) benchmark::DoNotOptimize(kv::xml::base64Decode(text));
    // Counts characters of text, whereas the encoder's figure counts bytes: one megabyte becomes
    // 1398104 characters, so the two rates do not compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(Base64DecodeMegabyte);

static void DoubleTextRoundTrip(benchmark::State& state)
{
    double v = 6378137.123456789;
    for (auto _ : state) {
        // Doubles near 6378137 lie about 9.3e-10 apart, so adding 1e-9 moves v on and each pass
        // converts a new number.
        v = TextToDouble(DoubleToText(v), 0) + 1e-9;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(DoubleTextRoundTrip);

BENCHMARK_MAIN();
