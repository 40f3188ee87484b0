/*
 * Presents a raw frame log as a table, one row per log line, reading kinds, times and frame bytes
 * through RawFrameIndex. Without a kind filter a row is its line; with one, rows_ lists the
 * matching lines, and LineOfRow and RowOfLine translate between row and line. Arrival frames are
 * timestamp lines also found in the sorted arrivalLines_ vector given from outside, and every kind
 * test goes through KindOf so the two stay apart. Refresh, SetArrivalLines and SetKindFilter
 * change state inside a model reset, and Find searches by hex bytes or time text from a row,
 * wrapping round.
 */
#include "app/rawframes/RawFrameModel.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "decoding/FrameHeader.h"

namespace velmira {

namespace {

constexpr const char* kHexDigits = "0123456789ABCDEF";

// Two upper-case digits per byte with no separator: bytes 0x0A 0xC1 give "0AC1", so each byte
// starts at an even offset.
void AppendHex(std::string& out, std::span<const std::uint8_t> frame) {
    for (const std::uint8_t b : frame) {
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xFu];
    }
}

// The search text as upper-case hex digits without blanks; empty when it is not hex.
std::string HexFragment(const QString& text) {
    // For example " 0a c1 " gives "0AC1"; "0x1" gives an empty string because 'X' is no hex digit,
    // as does any character outside Latin-1.
    std::string hex;
    for (const QChar c : text) {
        if (c.isSpace()) continue;
        const char u = static_cast<char>(c.toUpper().toLatin1());
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'))) return {};
        hex += u;
    }
    return hex;
}

}  // namespace

RawFrameModel::RawFrameModel(const RawFrameLog& log, QObject* parent,
                             const std::optional<SourceFilter>* sourceFilter)
    : QAbstractTableModel(parent), index_(log, sourceFilter) {}

// Kind::Other breaks to the return after the switch.
QString RawFrameModel::KindText(Kind kind) {
    switch (kind) {
        case Kind::Timestamp:
            return QStringLiteral("timestamp");
        case Kind::Arrival:
            return QStringLiteral("arrival");
        case Kind::Beacon:
            return QStringLiteral("beacon");
        case Kind::Other:
            break;
    }
    return QStringLiteral("other");
}

// binary_search needs arrivalLines_ sorted ascending; a null pointer means no line is an arrival.
bool RawFrameModel::IsArrivalLine(std::size_t line) const {
    return arrivalLines_ != nullptr &&
           std::binary_search(arrivalLines_->begin(), arrivalLines_->end(), line);
}

RawFrameModel::Kind RawFrameModel::KindOf(std::size_t line) const {
    switch (index_.KindOf(line)) {
        case RawFrameIndex::Kind::Timestamp:
            return IsArrivalLine(line) ? Kind::Arrival : Kind::Timestamp;
        case RawFrameIndex::Kind::Beacon:
            return Kind::Beacon;
        case RawFrameIndex::Kind::Other:
            break;
    }
    return Kind::Other;
}

std::vector<std::uint32_t> RawFrameModel::LinesOf(Kind kind) const {
    switch (kind) {
        case Kind::Beacon:
            return index_.LinesOfKind(RawFrameIndex::Kind::Beacon);
        case Kind::Other:
            return index_.LinesOfKind(RawFrameIndex::Kind::Other);
        case Kind::Timestamp:
        case Kind::Arrival:
            break;
    }
    // Both are timestamp frames to the index; the arrival lines tell them apart.
    std::vector<std::uint32_t> lines = index_.LinesOfKind(RawFrameIndex::Kind::Timestamp);
    // Without arrival lines no timestamp line is an arrival: Timestamp keeps them all and Arrival
    // gets none.
    if (arrivalLines_ == nullptr || arrivalLines_->empty()) {
        if (kind == Kind::Arrival) lines.clear();
        return lines;
    }
    // Otherwise each timestamp line is tested against arrivalLines_ and only those of the kind
    // asked for stay.
    std::erase_if(lines, [&](std::uint32_t line) { return KindOf(line) != kind; });
    return lines;
}

void RawFrameModel::Refresh() {
    // The index is updated inside the reset, so that no view reads rows it does not know of.
    beginResetModel();
    const std::size_t before = index_.Size();
    const std::size_t added = index_.Update();
    // A log taken back leaves an index of other lines, perhaps fewer, perhaps none.
    if (filter_ && (added > 0 || index_.Size() != before)) {
        std::vector<std::uint32_t> lines = LinesOf(*filter_);
        rows_ = std::move(lines);
    }
    endResetModel();
}

void RawFrameModel::SetArrivalLines(const std::vector<std::size_t>* lines) {
    beginResetModel();
    // Only the pointer is kept, so the vector must stay alive and sorted while set; the filtered
    // rows are rebuilt because timestamp lines may now split differently.
    arrivalLines_ = lines;
    if (filter_) rows_ = LinesOf(*filter_);
    endResetModel();
}

void RawFrameModel::SetKindFilter(std::optional<Kind> kind) {
    beginResetModel();
    filter_ = kind;
    rows_.clear();
    // Frees a long list's memory before the new one is built, and for good when the filter is
    // cleared.
    rows_.shrink_to_fit();
    if (filter_) rows_ = LinesOf(*filter_);
    endResetModel();
}

std::size_t RawFrameModel::LineOfRow(int row) const {
    const auto r = static_cast<std::size_t>(row);
    // No bounds check: row must be within 0 and rowCount() minus 1.
    return filter_ ? rows_[r] : r;
}

std::optional<int> RawFrameModel::RowOfLine(std::size_t line) const {
    if (line >= index_.Size()) return std::nullopt;
    if (!filter_) return static_cast<int>(line);
    // lower_bound needs rows_ ascending; a line the filter hides gives nullopt.
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), line);
    if (it == rows_.end() || *it != line) return std::nullopt;
    return static_cast<int>(it - rows_.begin());
}

int RawFrameModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const std::size_t n = filter_ ? rows_.size() : index_.Size();
    // Qt counts rows in int, so a log longer than INT_MAX lines shows only its first INT_MAX rows.
    return static_cast<int>(std::min<std::size_t>(n, INT_MAX));
}

int RawFrameModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant RawFrameModel::data(const QModelIndex& index, int role) const {
    // Rows past rowCount() give no data, so LineOfRow below never reads past rows_.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t line = LineOfRow(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == kLengthColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) return ToolTip(line, index.column());
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case kTimeColumn: {
        const std::string_view time = index_.TimeText(line);
        return QString::fromLatin1(time.data(), static_cast<qsizetype>(time.size()));
    }
    case kLengthColumn: return static_cast<qulonglong>(index_.Frame(line).size());
    case kKindColumn:
        return KindText(KindOf(line));
    case kDestinationColumn:
    case kSourceColumn:
    case kCspColumn:
        return HeaderText(line, index.column());
    case kHexColumn: {
        std::string hex;
        AppendHex(hex, index_.Frame(line));
        return QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size()));
    }
    default: return {};
    }
}

QString RawFrameModel::HeaderText(std::size_t line, int column) const {
    // A timestamp frame is the station's text, not a radio frame: its bytes make no header.
    const Kind kind = KindOf(line);
    if (kind == Kind::Timestamp || kind == Kind::Arrival) return {};
    const std::span<const std::uint8_t> frame = index_.Frame(line);
    if (column == kCspColumn) {
        const std::optional<CspHeader> csp = CspHeaderOf(frame);
        return csp ? QString::fromStdString(CspHeaderText(*csp)) : QString();
    }
    // Any other frame that holds the whole address field gets it, and one cut short in it
    // shows neither address.
    if (frame.size() < kAx25AddressesEnd) return {};
    const std::size_t at = column == kSourceColumn ? kAx25SourceAt : kAx25DestinationAt;
    const std::optional<std::string> call = Ax25AddressText(frame, at);
    return call ? QString::fromStdString(*call) : QString();
}

QVariant RawFrameModel::ToolTip(std::size_t line, int column) const {
    if (column == kKindColumn && KindOf(line) == Kind::Arrival)
        return QStringLiteral("made by this program of the frame's arrival time");
    if (column == kCspColumn) {
        // A tip only where the cell shows a CSP header, so timestamp and arrival lines get none.
        if (HeaderText(line, column).isEmpty()) return {};
        const std::optional<CspHeader> h = CspHeaderOf(index_.Frame(line));
        if (!h) return {};
        auto flag = [](bool set) { return set ? QStringLiteral("yes") : QStringLiteral("no"); };
        return QStringLiteral(
                   "priority %1\nsource %2, port %3\ndestination %4, port %5\n"
                   "HMAC %6, XTEA %7, RDP %8, CRC %9")
            .arg(h->priority)
            .arg(h->source)
            .arg(h->sourcePort)
            .arg(h->destination)
            .arg(h->destinationPort)
            .arg(flag(h->hmac), flag(h->xtea), flag(h->rdp), flag(h->crc));
    }
    if (column != kHexColumn) return {};
    // The cell cuts a long frame off at its edge: the tip has all of it, a line per
    // kTipBytesPerLine bytes.
    std::string hex;
    AppendHex(hex, index_.Frame(line));
    QString tip;
    // Room for the digits, one newline per full line and one spare; a frame of two and a half
    // lines' worth of bytes splits into two full lines and a half one.
    const std::size_t tipLength = hex.size() + hex.size() / (2 * kTipBytesPerLine) + 1;
    tip.reserve(static_cast<qsizetype>(tipLength));
    for (std::size_t at = 0; at < hex.size(); at += 2 * kTipBytesPerLine) {
        if (at > 0) tip += u'\n';
        // The last line takes whatever digits remain.
        const std::size_t n = std::min(hex.size() - at, 2 * kTipBytesPerLine);
        tip += QLatin1String(hex.data() + at, static_cast<qsizetype>(n));
    }
    return tip;
}

QVariant RawFrameModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // A frame keeps its number in the log whatever the filter hides around it.
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount()) return {};
        return static_cast<qulonglong>(LineOfRow(section)) + 1;
    }
    static const char* const kTitles[kColumnCount] = {
        "Reception time", "Length", "Kind", "Destination", "Source", "CSP header", "Frame (hex)"};
    if (section < 0 || section >= kColumnCount) return {};
    return QString::fromLatin1(kTitles[section]);
}

bool RawFrameModel::Matches(std::span<const std::uint8_t> frame, std::string_view timeText,
                            const std::string& hex, const std::string& time,
                            std::string& buffer) {
    // A time text matches anywhere as a substring, tried first so no hex is built for a time hit.
    if (!time.empty() && timeText.find(time) != std::string_view::npos) return true;
    if (hex.empty()) return false;
    buffer.clear();
    AppendHex(buffer, frame);
    // Only at a byte's first digit: "0C" must not match the digits of "A0 C1".
    for (std::size_t at = buffer.find(hex); at != std::string::npos; at = buffer.find(hex, at + 1))
        if (at % 2 == 0) return true;
    return false;
}

std::optional<int> RawFrameModel::Find(const QString& text, int start) const {
    const std::string hex = HexFragment(text);
    const std::string time = text.trimmed().toLatin1().toStdString();
    const int rows = rowCount();
    // Nothing to search in an empty table, or when the text is neither hex nor non-blank.
    if (rows == 0 || (hex.empty() && time.empty())) return std::nullopt;
    // The start row is clamped, so a start below zero begins at the first row and one past the end
    // at the last.
    const std::size_t startLine = LineOfRow(std::clamp(start, 0, rows - 1));
    std::string buffer;
    std::optional<std::size_t> hit;
    // The log is read in order from the start row to the end, then from the top to it.
    auto scan = [&](std::size_t from, std::size_t to) {
        // Returning false stops the walk, on a hit or at the end of the range; returning true goes
        // on to the next line.
        index_.ForEachLineFrom(from, [&](std::size_t line, std::string_view timeText,
                                         std::span<const std::uint8_t> frame) {
            if (line >= to) return false;
            // Lines the filter hides are read but skipped.
            if (filter_ && KindOf(line) != *filter_) return true;
            if (!Matches(frame, timeText, hex, time, buffer)) return true;
            hit = line;
            return false;
        });
    };
    // The start line is searched first, so the starting row can itself be the hit.
    scan(startLine, index_.Size());
    if (!hit) scan(0, startLine);
    // The hit line goes back to a row through RowOfLine.
    return hit ? RowOfLine(*hit) : std::nullopt;
}

}  // namespace velmira
