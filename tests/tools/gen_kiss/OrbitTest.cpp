// gen_kiss with an element set and a station: beacons only where the orbit puts the
// satellite above the station's mask, and link values that follow its geometry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Process.h"
#include "gen_kiss/CivilTime.h"
#include "loading/KissReader.h"
#include "orbit/Geometry.h"
#include "orbit/Passes.h"
#include "orbit/Tle.h"
#include "state/FieldTable.h"

namespace fs = std::filesystem;

namespace {

const fs::path kTle = fs::path(VELMIRA_SAMPLES) / "orbit" / "velmira.tle";
const velmira::Station kStation{48.0, 11.0, 500};
// The crystal offset per pass and the receiver's noise that gen_kiss puts on the Doppler.
constexpr double kOffsetBoundHz = 250 + 12 + 1;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t FieldIndex(std::string_view name) {
    const auto& table = velmira::FieldTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name) return i;
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
}

class GenKissOrbit : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("velmira-genkiss-orbit-" + velmira::test::ProcessTag());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs gen_kiss with args; returns its status, its standard error in errors.
    int Run(const std::vector<std::string>& args, std::string& errors) {
        const int status =
            velmira::test::RunProgram(GEN_KISS_EXE, args, velmira::test::CurrentEnvironment(),
                                      {{}, dir_ / "out.txt", dir_ / "err.txt"});
        errors = ReadAll(dir_ / "err.txt");
        return status;
    }

    fs::path dir_;
};

// A beacon as the test sees it: the log's values beside the orbit's geometry at its time.
struct Heard {
    std::int64_t time = 0;
    double rssi = 0;
    double rfError = 0;
    velmira::LookAngles look;
};

// The beacons of a log with their geometry, grouped into passes where the time jumps.
std::vector<std::vector<Heard>> HeardPasses(const fs::path& log, const velmira::Sgp4& model) {
    std::vector<std::vector<Heard>> passes;
    velmira::TelemetryState state;
    EXPECT_FALSE(velmira::ReadKissFile(state, log.string()));
    EXPECT_GT(state.records.RecordCount(), 20u);
    const std::size_t rssiField = FieldIndex("Last RX RSSI");
    const std::size_t rfField = FieldIndex("Last RX RF Error");
    for (std::size_t k = 1; k <= state.records.RecordCount(); ++k) {
        const velmira::TelemetryRecord record = state.records.Record(k);
        Heard h;
        h.time = genkiss::ParseCivil(record.RxTime()).value_or(0);
        h.rssi = record.Values[rssiField];
        h.rfError = record.Values[rfField];
        EXPECT_EQ(velmira::LookAt(model, kStation, static_cast<double>(h.time), h.look),
                  velmira::Sgp4Error::None);
        if (!passes.empty()) {
            EXPECT_GT(h.time, passes.back().back().time);
        }
        if (passes.empty() || h.time - passes.back().back().time > 600) passes.emplace_back();
        passes.back().push_back(h);
    }
    return passes;
}

// Checks that the RF error is the uplink's Doppler plus an offset that holds over the pass,
// and that the RSSI falls with the range as free space makes it.
void ExpectLinkFollowsGeometry(const std::vector<Heard>& pass, double frequencyHz) {
    double offsetLow = 1e9, offsetHigh = -1e9, levelLow = 1e9, levelHigh = -1e9;
    for (const Heard& h : pass) {
        const double offset = h.rfError - velmira::DopplerShiftHz(frequencyHz, h.look.rangeRateKmS);
        EXPECT_LE(std::abs(offset), kOffsetBoundHz) << h.time;
        offsetLow = std::min(offsetLow, offset);
        offsetHigh = std::max(offsetHigh, offset);
        // RSSI plus 20 log10(range) holds within the receiver's noise.
        const double level = h.rssi + 20 * std::log10(h.look.rangeKm);
        levelLow = std::min(levelLow, level);
        levelHigh = std::max(levelHigh, level);
    }
    EXPECT_LE(offsetHigh - offsetLow, 2 * 12 + 1) << pass.front().time;
    EXPECT_LE(levelHigh - levelLow, 2 * 1 + 1) << pass.front().time;
    const auto [nearest, farthest] = std::minmax_element(
        pass.begin(), pass.end(),
        [](const Heard& a, const Heard& b) { return a.look.rangeKm < b.look.rangeKm; });
    if (farthest->look.rangeKm > 1.5 * nearest->look.rangeKm) {
        EXPECT_GT(nearest->rssi, farthest->rssi) << pass.front().time;
    }
}

TEST_F(GenKissOrbit, BeaconsFollowTheSatelliteOverTheStation) {
    velmira::TleFile file;
    ASSERT_FALSE(velmira::LoadTleFile(kTle, file));
    ASSERT_EQ(file.sets.size(), 1u);
    const velmira::Sgp4 model(file.sets[0]);
    // The run's second day begins in a pass, which gen_kiss predicts a day at a time.
    const std::int64_t start = *genkiss::ParseCivil("2024-03-05 11:57:00");
    const std::int64_t hours = 30;

    struct Case {
        const char* mask;
        const char* frequencyMHz;
    };
    for (const Case c : {Case{"0", "437.525"}, Case{"12.5", "145.9"}}) {
        SCOPED_TRACE(std::string("mask ") + c.mask + ", " + c.frequencyMHz + " MHz");
        const fs::path log = dir_ / "orbit.kss";
        std::string errors;
        ASSERT_EQ(
            Run({"--tle", kTle.string(), "--station", "48.0, 11.0, 500", "--seed", "3", "--start",
                 "2024-03-05 11:57:00", "--hours", std::to_string(hours), "--elevation-mask",
                 c.mask, "--frequency", c.frequencyMHz, "-o", log.string()},
                errors),
            0)
            << errors;
        const double mask = std::stod(c.mask);
        const double frequencyHz = std::stod(c.frequencyMHz) * 1e6;

        const std::vector<std::vector<Heard>> passes = HeardPasses(log, model);
        for (const std::vector<Heard>& pass : passes) {
            for (const Heard& h : pass) {
                EXPECT_GT(h.look.elevationDeg, mask) << h.time;
                EXPECT_GE(h.time, start);
                EXPECT_LT(h.time, start + hours * 3600);
            }
            ExpectLinkFollowsGeometry(pass, frequencyHz);
        }

        // Every predicted pass of the run is heard, and nothing else.
        velmira::Sgp4Error error = velmira::Sgp4Error::None;
        std::vector<velmira::PredictedPass> predicted =
            velmira::PredictPasses(model, kStation, static_cast<double>(start),
                                   static_cast<double>(start + hours * 3600), mask, error);
        std::erase_if(predicted, [&](const velmira::PredictedPass& p) {
            return p.losUnix - p.aosUnix < 10 || p.losUnix < start + 10 ||
                   p.aosUnix > start + hours * 3600 - 10;
        });
        EXPECT_EQ(passes.size(), predicted.size());
    }
}

// The shipped element set reads cleanly and is the orbit samples/README.md says it is.
TEST(GenKissSample, TheVelmiraElementSet) {
    velmira::TleFile file;
    ASSERT_FALSE(velmira::LoadTleFile(kTle, file));
    EXPECT_TRUE(file.findings.empty());
    ASSERT_EQ(file.sets.size(), 1u);
    const velmira::ElementSet& set = file.sets[0];
    EXPECT_EQ(set.name, "VELMIRA");
    EXPECT_EQ(set.catalogNumber, 99501);
    EXPECT_NEAR(set.inclinationDeg, 97.4, 0.1);
    EXPECT_NEAR(set.meanMotion, 15.2, 0.05);
    EXPECT_LT(set.eccentricity, 0.002);
    const double logStart = static_cast<double>(*genkiss::ParseCivil("2024-03-05 00:00:00"));
    EXPECT_LT(set.EpochUnixSeconds(), logStart);
    EXPECT_GT(set.EpochUnixSeconds(), logStart - 2 * 86400);
    velmira::TemeState state;
    ASSERT_EQ(velmira::Sgp4(set).Propagate(0, state), velmira::Sgp4Error::None);
    const auto& r = state.positionKm;
    const double altitudeKm = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) - 6378.137;
    EXPECT_GT(altitudeKm, 470);
    EXPECT_LT(altitudeKm, 540);
}

TEST_F(GenKissOrbit, BadOrbitOptionsAreRefused) {
    const std::string missing = (dir_ / "no-such.tle").string();
    const std::string tle = kTle.string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // a part of what gen_kiss says
    };
    const std::vector<Case> cases = {
        {{"--tle", tle, "--station", "95,11"}, 2, "--station"},
        {{"--tle", tle, "--station", "48 11"}, 2, "--station"},
        {{"--tle", tle, "--station", "48,11", "--frequency", "-3"}, 2, "--frequency"},
        {{"--tle", tle, "--station", "48,11", "--frequency", "fast"}, 2, "--frequency"},
        {{"--tle", tle, "--station", "48,11", "--elevation-mask", "95"}, 2, "--elevation-mask"},
        {{"--tle", tle}, 2, "--station"},
        {{"--station", "48,11"}, 2, "--tle"},
        {{"--hours", "3"}, 2, "--tle"},
        {{"--tle", tle, "--station", "48,11", "--mix", "noisy"}, 2, "noisy"},
        {{"--tle", tle, "--station", "48,11", "--pass-length", "300"}, 2, "--tle"},
        {{"--tle", missing, "--station", "48,11"}, 1, missing},
        {{"--tle", tle, "--station", "48,11", "--satellite", "12345"}, 1, tle},
        {{"--tle", tle, "--station", "48,11", "--satellite", "NOT VELMIRA"}, 1, tle},
        // The satellite never rises above this mask at the South Pole.
        {{"--tle", tle, "--station", "-90,0", "--elevation-mask", "60", "--hours", "48"},
         1,
         "does not rise"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        const fs::path log = dir_ / "refused.kss";
        args.insert(args.end(), {"-o", log.string()});
        SCOPED_TRACE(testing::PrintToString(args));
        std::string errors;
        EXPECT_EQ(Run(args, errors), c.status);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(log));
    }
}

// The name line and the catalogue number choose the same satellite.
TEST_F(GenKissOrbit, SatelliteByNameOrNumber) {
    std::string errors;
    const fs::path byName = dir_ / "name.kss";
    const fs::path byNumber = dir_ / "number.kss";
    ASSERT_EQ(Run({"--tle", kTle.string(), "--station", "48,11", "--satellite", "velmira", "-o",
                   byName.string()},
                  errors),
              0)
        << errors;
    ASSERT_EQ(Run({"--tle", kTle.string(), "--station", "48,11", "--satellite", "99501", "-o",
                   byNumber.string()},
                  errors),
              0)
        << errors;
    EXPECT_EQ(ReadAll(byName), ReadAll(byNumber));
    EXPECT_FALSE(ReadAll(byName).empty());
}

}  // namespace
