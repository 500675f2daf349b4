// tecora-sample: makes the sample catalogue, a fictional maker's service data on three
// discs, for running and testing the program and for the engine's benchmarks.
//
//   tecora-sample --out DIR [--scale N] [--seed S]
//
// Writes DIR/disc1, DIR/disc2 and DIR/disc3. Scale 1 is the everyday catalogue (several
// hundred products); scale 100 the benchmark size; scales below 1 make small test sets.
// The same seed and scale give the same files.
#include "tools/sample/assets.h"
#include "tools/sample/catalogue.h"
#include "tools/sample/emit.h"

#include <QGuiApplication>
#include <QHashFunctions>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

int usage() {
    std::fprintf(stderr, "usage: tecora-sample --out DIR [--scale N] [--seed S]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    double scale = 1.0;
    unsigned long long seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        char* end = nullptr;
        if (arg == "--out") {
            out = value;
        } else if (arg == "--scale") {
            scale = std::strtod(value, &end);
            if (*end || !(scale > 0) || scale > 1000)
                return usage();
        } else if (arg == "--seed") {
            seed = std::strtoull(value, &end, 10);
            if (*end)
                return usage();
        } else {
            return usage();
        }
    }
    if (out.empty())
        return usage();

    // The PDF writer walks hash tables when it writes fonts: a fixed hash seed keeps the
    // files the same from run to run.
    QHashSeed::setDeterministicGlobalSeed();
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const sample::Catalogue catalogue = sample::makeCatalogue(seed, scale);
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (const char* t = std::getenv("TECORA_SAMPLE_THREADS"))
        threads = std::max(1, std::atoi(t));
    const auto files = sample::drawAll(catalogue, threads);
    std::string error;
    if (!sample::writeDiscs(catalogue, files, out, error)) {
        std::fprintf(stderr, "tecora-sample: %s\n", error.c_str());
        return 1;
    }
    // The workshop's prices of the catalogue's price codes, a [Price] section for KORA.INI.
    std::set<std::string> codes;
    for (const auto& [number, part] : catalogue.parts)
        codes.insert(part.price);
    std::ofstream prices(out + "/PRICE.INI", std::ios::binary);
    prices << "[Price]\r\n";
    for (const std::string& code : codes) {
        const int cents = (code[0] - 'A' + 1) * std::atoi(code.c_str() + 1) * 85;
        char price[32];
        std::snprintf(price, sizeof price, "%d.%02d EUR", cents / 100, cents % 100);
        prices << code << '=' << price << "\r\n";
    }
    std::printf(
        "tecora-sample: %zu products, %zu families, %zu parts, %zu bulletins, %zu files in %s\n",
        catalogue.products.size(), catalogue.families.size(), catalogue.parts.size(),
        catalogue.bulletins.size(), files.size(), out.c_str());
    return 0;
}
