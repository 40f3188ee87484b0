#pragma once

// The table behind the "Raw Frames" window: one row per line of the raw frame log, or per
// line of one kind when filtered. Rows are made from the log when the view asks for them;
// the model keeps only the log's index and, when filtered, the matching line numbers.

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/RawFrameIndex.h"

namespace velmira {

class RawFrameModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kTimeColumn = 0;
    static constexpr int kLengthColumn = 1;
    static constexpr int kKindColumn = 2;
    static constexpr int kDestinationColumn = 3;  // AX.25 destination "CALL-SSID"
    static constexpr int kSourceColumn = 4;       // AX.25 source
    static constexpr int kCspColumn = 5;          // CSP header, CspHeaderText
    static constexpr int kHexColumn = 6;
    static constexpr int kColumnCount = 7;

    // What a row shows in its kind column: the log's own kinds, and the timestamp frames
    // that the window made of a frame's arrival time, apart from those the stream sent.
    enum class Kind : std::uint8_t { Timestamp, Arrival, Beacon, Other };

    // A model of log, which must outlive it, as must sourceFilter (the filter the frames were
    // read with; nullptr for none), which decides which frames are beacons. Empty until
    // Refresh().
    explicit RawFrameModel(const RawFrameLog& log, QObject* parent = nullptr,
                           const std::optional<SourceFilter>* sourceFilter = nullptr);

    // Takes in the lines logged since the last refresh; rows appear at the end.
    void Refresh();
    // lines: the log lines (ascending) that are arrival timestamps made by the window, which
    // must outlive the model and may only grow; nullptr: none are.
    void SetArrivalLines(const std::vector<std::size_t>* lines);
    // Shows only lines of kind; nullopt shows all.
    void SetKindFilter(std::optional<Kind> kind);
    std::optional<Kind> KindFilter() const { return filter_; }
    // The kind of log line (0-based, below Index().Size()).
    Kind KindOf(std::size_t line) const;

    // The log line (0-based) shown in row.
    std::size_t LineOfRow(int row) const;
    // The row showing line, or nullopt when the filter hides it.
    std::optional<int> RowOfLine(std::size_t line) const;
    const RawFrameIndex& Index() const { return index_; }

    // The first row from start on (wrapping past the end) whose hex text contains the hex
    // fragment text from a byte's first digit on (blanks ignored, any letter case), or whose
    // time text contains text.
    // Empty text finds nothing.
    std::optional<int> Find(const QString& text, int start) const;

    // "timestamp", "arrival", "beacon", "other".
    static QString KindText(Kind kind);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Bytes a line of the hex column's tooltip holds.
    static constexpr std::size_t kTipBytesPerLine = 32;

  private:
    QVariant ToolTip(std::size_t line, int column) const;
    // The text of the destination, source or CSP column of line; empty for a timestamp frame
    // and a frame too short for it.
    QString HeaderText(std::size_t line, int column) const;
    bool IsArrivalLine(std::size_t line) const;
    // The lines of kind, ascending.
    std::vector<std::uint32_t> LinesOf(Kind kind) const;
    // True when frame's hex text holds hex from a byte's first digit on, or timeText holds
    // time; buffer is scratch space for the hex text.
    static bool Matches(std::span<const std::uint8_t> frame, std::string_view timeText,
                        const std::string& hex, const std::string& time, std::string& buffer);

    RawFrameIndex index_;
    const std::vector<std::size_t>* arrivalLines_ = nullptr;
    std::optional<Kind> filter_;
    std::vector<std::uint32_t> rows_;  // the lines shown while filtered
};

}  // namespace velmira
