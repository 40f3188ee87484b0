#include "app/WindowPlacement.h"

#include <algorithm>
#include <array>
#include <vector>

namespace velmira::ui {

namespace {

long long Area(const QRect& r) {
    return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height();
}

long long Overlap(const QRect& a, const QRect& b) {
    return Area(a.intersected(b));
}

// The rectangle at top-left `at` with size, moved the least that puts it inside region
// (which is at least as large as size).
QRect MovedInto(QPoint at, QSize size, const QRect& region) {
    const int x = std::clamp(at.x(), region.left(), region.right() + 1 - size.width());
    const int y = std::clamp(at.y(), region.top(), region.bottom() + 1 - size.height());
    return {QPoint(x, y), size};
}

// A place to try: a free region and the corner the window would best start from in it.
struct Region {
    QRect area;
    QPoint anchor;
};

// The strips of available on each side of around: right, left, below, above.
std::array<QRect, 4> SidesOf(const QRect& around, const QRect& available) {
    return {
        QRect(QPoint(around.right() + 1, available.top()), available.bottomRight()),
        QRect(available.topLeft(), QPoint(around.left() - 1, available.bottom())),
        QRect(QPoint(available.left(), around.bottom() + 1), available.bottomRight()),
        QRect(available.topLeft(), QPoint(available.right(), around.top() - 1)),
    };
}

struct Scored {
    QRect frame;
    long long clearCovered = 0;
    long long mainCovered = 0;
};

// The best frame in region: as large as wanted allows, at the position that covers least of
// keepClear, then of main; ties go to the anchor, then to the order tried.
std::optional<Scored> BestIn(const Region& region, const PlacementRequest& r, QSize minimum) {
    const QRect area = region.area.intersected(r.available);
    if (area.width() < minimum.width() || area.height() < minimum.height()) return std::nullopt;
    const QSize size = r.wanted.expandedTo(minimum).boundedTo(area.size());
    const int w = size.width();
    const int h = size.height();
    const QRect& m = r.main;
    const int xs[] = {region.anchor.x(), m.right() + 1, m.left() - w,        m.left(),
                      m.right() + 1 - w, area.left(),   area.right() + 1 - w};
    const int ys[] = {region.anchor.y(),  m.top(),    m.bottom() + 1,       m.top() - h,
                      m.bottom() + 1 - h, area.top(), area.bottom() + 1 - h};
    std::optional<Scored> best;
    for (const int x : xs) {
        for (const int y : ys) {
            const QRect frame = MovedInto({x, y}, size, area);
            const Scored s{frame, Overlap(frame, r.keepClear), Overlap(frame, m)};
            if (!best || std::pair(s.clearCovered, s.mainCovered) <
                             std::pair(best->clearCovered, best->mainCovered))
                best = s;
        }
    }
    return best;
}

// Of the regions, the one giving the largest window, then the one covering least of the main
// window; ties go to the earlier.
std::optional<QRect> LargestOf(const std::vector<Region>& regions, const PlacementRequest& r,
                               QSize minimum) {
    std::optional<Scored> best;
    for (const Region& region : regions) {
        const std::optional<Scored> s = BestIn(region, r, minimum);
        if (!s) continue;
        if (!best || Area(s->frame) > Area(best->frame) ||
            (Area(s->frame) == Area(best->frame) && s->mainCovered < best->mainCovered))
            best = s;
    }
    if (!best) return std::nullopt;
    return best->frame;
}

QRect PlaceAnew(const PlacementRequest& r, QSize minimum) {
    const QRect& m = r.main;
    if (!m.isEmpty()) {
        // Beside: each side's anchor keeps the window's edge against the main window's and
        // its top (or left) in line with the main window's.
        const std::array<QRect, 4> sides = SidesOf(m, r.available);
        const std::vector<Region> beside = {
            {sides[0], {m.right() + 1, m.top()}},
            {sides[1], {m.left() - r.wanted.width(), m.top()}},
            {sides[2], {m.left(), m.bottom() + 1}},
            {sides[3], {m.left(), m.top() - r.wanted.height()}},
        };
        if (const std::optional<QRect> frame = LargestOf(beside, r, minimum)) return *frame;
    }
    if (!r.keepClear.isEmpty()) {
        const QPoint anchor(m.right() + 1, m.top());
        std::vector<Region> clear;
        for (const QRect& side : SidesOf(r.keepClear, r.available)) clear.push_back({side, anchor});
        if (const std::optional<QRect> frame = LargestOf(clear, r, minimum)) return *frame;
    }
    return BestIn({r.available, {m.right() + 1, m.top()}}, r, minimum)->frame;
}

}  // namespace

QRect PlaceWindow(const PlacementRequest& request) {
    const QRect& available = request.available;
    // A minimum larger than the screen cannot be had: the screen wins.
    const QSize minimum = request.minimum.boundedTo(available.size());
    if (request.remembered && request.remembered->isValid()) {
        const QRect& was = *request.remembered;
        const QSize size = was.size().expandedTo(minimum).boundedTo(available.size());
        const QRect clamped = MovedInto(was.topLeft(), size, available);
        // Where the user put it, over the counter or not, is theirs to choose.
        if (clamped == was || !clamped.intersects(request.keepClear)) return clamped;
        PlacementRequest again = request;
        again.wanted = size;
        again.remembered.reset();
        return PlaceAnew(again, minimum);
    }
    return PlaceAnew(request, minimum);
}

}  // namespace velmira::ui
