#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "limits/Limits.h"
#include "state/ByteSink.h"
#include "state/FieldTable.h"

namespace velmira {

// The first line of the violations CSV, CR LF included.
inline constexpr std::string_view kViolationsHeader = "time;record;field;value;state\r\n";

// Appends one line of the violations CSV to out: the record's reception time text, its
// number (1-based, in reading order), the field's CSV name, the value's number text with
// decimalSeparator and the state's name, separated by ";" and ended by CR LF. The command-line
// tool and the window write their lines with it, so that the two cannot differ.
void AppendViolationLine(std::string& out, std::string_view rxTime, std::uint64_t record,
                         std::string_view fieldName, double value, LimitState state,
                         std::string_view decimalSeparator);

// The violations of the limits as the records stream by: each beacon's values go through
// the fields' persistence runs in reading order, and each record and field in violation is
// counted and, with a sink, written as a line of the violations CSV. Keeps a run length
// and the counts per field, nothing per record, so memory does not grow with the logs.
class ViolationsWriter {
  public:
    // Takes the limits (copied), the sink for the CSV (none when null: counting only) and
    // the decimal separator of the exports; writes the header "time;record;field;value;state"
    // at once when there is a sink. sink must outlive the writer.
    ViolationsWriter(const LimitSet& limits, ByteSink* sink, std::string_view decimalSeparator);
    ViolationsWriter(const ViolationsWriter&) = delete;
    ViolationsWriter& operator=(const ViolationsWriter&) = delete;

    // Takes record number record (1-based, in reading order), its reception time and its
    // beacon (kBeaconLength bytes, KISS command byte first); writes one line per field in
    // violation, in the CSV's column order: time, record, the field's CSV name, the value's
    // number text and the state's name, each but the last followed by ";", then CR LF.
    void OnBeacon(std::uint64_t record, std::string_view rxTime, const std::uint8_t* beacon);

    // Hands the buffered text to the sink; call it before the sink is closed.
    void Flush();

    // The number of records of field that counted with state s so far; 0 for Good.
    std::uint64_t Count(int field, LimitState s) const;

  private:
    LimitSet limits_;
    ByteSink* sink_;
    std::string separator_;
    std::array<std::string, kFieldCount> names_;
    std::array<PersistenceRun, kFieldCount> runs_;
    std::array<std::array<std::uint64_t, 5>, kFieldCount> counts_{};
    std::string text_;
};

}  // namespace velmira
