// SGP4/SDP4 against the published verification set of "Revisiting Spacetrack Report #3":
// SGP4-VER.TLE holds the element sets, each line 2 followed by the start, stop and step in
// minutes; tcppver.out holds, for each set, a line "<catalogue number> xx" and then one line
// "<minutes> x y z xdot ydot zdot ..." (TEME, km and km/s) per time. A set that fails stops
// early, and the table below says where and how.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/Sgp4.h"
#include "orbit/TleText.h"

namespace velmira {
namespace {

struct Row {
    double minutes;
    double r[3];
    double v[3];
};

struct VerificationCase {
    ElementSet set;
    double start = 0, stop = 0, step = 0;
    std::vector<Row> expected;
};

// The failures of the set, by catalogue number and the first time that fails.
struct ExpectedFailure {
    int catalogNumber;
    double minutes;
    Sgp4Error error;
};
constexpr ExpectedFailure kFailures[] = {
    {22312, 494.2028672, Sgp4Error::Eccentricity},
    {28350, 1560.0, Sgp4Error::Eccentricity},
    {28872, 55.0, Sgp4Error::Decayed},
    {29141, 440.0, Sgp4Error::Decayed},
    {33333, 25.0, Sgp4Error::SemiLatusRectum},
    {33334, 0.0, Sgp4Error::PerturbedEccentricity},
    {20413, 1844345.0, Sgp4Error::Decayed},
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<VerificationCase> ReadCases(const std::string& tlePath, const std::string& outPath) {
    std::vector<VerificationCase> cases;
    std::istringstream tle(ReadText(tlePath));
    std::string line1, line2;
    while (std::getline(tle, line1)) {
        if (line1.rfind("1 ", 0) != 0 || !std::getline(tle, line2)) continue;
        // The set's last cases carry wrong checksums on purpose (they test the model, not the
        // reader): each line gets its right checksum before it is parsed.
        const std::string text = test::WithChecksum(line1.substr(0, 69)) + "\n" +
                                 test::WithChecksum(line2.substr(0, 69)) + "\n";
        const TleFile parsed = ParseTle(text, tlePath);
        EXPECT_TRUE(parsed.findings.empty()) << parsed.findings.front().Message();
        if (parsed.sets.size() != 1) continue;
        VerificationCase c;
        c.set = parsed.sets.front();
        std::istringstream(line2.substr(69)) >> c.start >> c.stop >> c.step;
        cases.push_back(c);
    }
    std::istringstream out(ReadText(outPath));
    std::string line;
    std::size_t index = 0;
    while (std::getline(out, line)) {
        if (line.find("xx") != std::string::npos) {
            ++index;
            continue;
        }
        if (index == 0 || index > cases.size()) continue;
        Row row{};
        std::istringstream(line) >> row.minutes >> row.r[0] >> row.r[1] >> row.r[2] >> row.v[0] >>
            row.v[1] >> row.v[2];
        cases[index - 1].expected.push_back(row);
    }
    EXPECT_EQ(index, cases.size());
    return cases;
}

// The times of a case as the set's own driver steps through them: epoch, then start to stop
// by step, then stop itself if the steps missed it.
std::vector<double> TimesOf(const VerificationCase& c) {
    std::vector<double> times{0.0};
    double t = c.start;
    for (; t <= c.stop; t += c.step) {
        if (t == 0.0 && c.start == 0.0) continue;
        times.push_back(t);
    }
    if (t - c.stop < c.step - 1e-6) times.push_back(c.stop);
    return times;
}

struct Worst {
    double position = 0, velocity = 0;
    int times = 0, failures = 0;
};

void CheckCase(const VerificationCase& c, Worst& worst) {
    SCOPED_TRACE("satellite " + std::to_string(c.set.catalogNumber));
    const Sgp4 model(c.set);
    const std::vector<double> times = TimesOf(c);
    const auto failure = std::find_if(std::begin(kFailures), std::end(kFailures), [&](auto f) {
        return f.catalogNumber == c.set.catalogNumber && f.minutes >= std::min(0.0, c.start) &&
               f.minutes <= c.stop;
    });
    std::size_t row = 0;
    for (const double t : times) {
        TemeState s;
        const Sgp4Error e = model.Propagate(t, s);
        if (e != Sgp4Error::None) {
            ASSERT_NE(failure, std::end(kFailures)) << "fails at " << t << ": " << Sgp4ErrorText(e);
            EXPECT_NEAR(t, failure->minutes, 1e-6);
            EXPECT_EQ(e, failure->error);
            // Every listed time before the failure was checked (the line at epoch of a set
            // that fails at once repeats the set before it).
            if (t > 0) {
                EXPECT_EQ(row, c.expected.size());
            }
            ++worst.failures;
            return;
        }
        ASSERT_LT(row, c.expected.size()) << "no failure at " << t;
        const Row& x = c.expected[row++];
        ASSERT_NEAR(x.minutes, t, 1e-6);
        for (int i = 0; i < 3; ++i) {
            const double dr = std::abs(s.positionKm[i] - x.r[i]);
            const double dv = std::abs(s.velocityKmS[i] - x.v[i]);
            EXPECT_LT(dr, 1e-3) << "position " << i << " at " << t;
            EXPECT_LT(dv, 1e-6) << "velocity " << i << " at " << t;
            worst.position = std::max(worst.position, dr);
            worst.velocity = std::max(worst.velocity, dv);
        }
        ++worst.times;
    }
    EXPECT_EQ(failure, std::end(kFailures)) << "no failure at " << failure->minutes;
    EXPECT_EQ(row, c.expected.size());
}

void CheckSet(const std::string& folder, const std::string& tle, const std::string& out,
              std::size_t minimumCases) {
    const auto cases = ReadCases(folder + "/" + tle, folder + "/" + out);
    ASSERT_GE(cases.size(), minimumCases);
    Worst worst;
    for (const auto& c : cases) CheckCase(c, worst);
    ::testing::Test::RecordProperty("cases", static_cast<int>(cases.size()));
    ::testing::Test::RecordProperty("times", worst.times);
    ::testing::Test::RecordProperty("failures", worst.failures);
    ::testing::Test::RecordProperty("worst_position_mm", std::to_string(worst.position * 1e6));
    ::testing::Test::RecordProperty("worst_velocity_um_s", std::to_string(worst.velocity * 1e9));
}

// Near-Earth cases, a 12-hour resonance (08195), a 24-hour one (24208), Lyddane's low
// inclination (23177, 23599), and two failures: decay (28872) and a negative semi-latus
// rectum (33333).
TEST(Sgp4, AgreesWithTheCutOfTheVerificationSet) {
    CheckSet(VELMIRA_SOURCE_DIR "/tests/orbit/data", "sgp4-cut.tle", "sgp4-cut.out", 8);
}

TEST(Sgp4, AgreesWithTheWholeVerificationSet) {
#ifdef VELMIRA_SGP4_VERIFICATION_DIR
    CheckSet(VELMIRA_SGP4_VERIFICATION_DIR, "SGP4-VER.TLE", "tcppver.out", 33);
#else
    GTEST_SKIP() << "the verification set of python3-sgp4 is not installed (scripts/deps)";
#endif
}

}  // namespace
}  // namespace velmira
