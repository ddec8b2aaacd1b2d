#include "ExLib/run/docking/sites/ExDockTabRows.h"

#include <algorithm>

TTabRows PlaceTabRows(const std::vector<int>& lengths, int available, int selected, bool raggedRight,
                      bool scrollOpposite)
{
    TTabRows result;
    result.Tabs.resize(lengths.size());
    if (lengths.empty())
        return result;
    // Fill the rows in order; a tab longer than a row has a row of its own.
    std::vector<std::vector<int>> rows(1);
    int used = 0;
    for (int i = 0; i < static_cast<int>(lengths.size()); ++i) {
        const int length = std::max(0, lengths[static_cast<size_t>(i)]);
        if (!rows.back().empty() && used + length > available) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += length;
    }
    const int count = static_cast<int>(rows.size());
    result.RowCount = count;
    const bool stretch = !raggedRight && count > 1;
    for (int r = 0; r < count; ++r) {
        const std::vector<int>& row = rows[static_cast<size_t>(r)];
        int total = 0;
        for (int i : row)
            total += lengths[static_cast<size_t>(i)];
        // The room a row has left goes to its tabs in equal parts, the rest of the division to
        // the first ones.
        const int spare = stretch ? std::max(0, available - total) : 0;
        const int n = static_cast<int>(row.size());
        int offset = 0;
        for (int k = 0; k < n; ++k) {
            TTabPlace& place = result.Tabs[static_cast<size_t>(row[static_cast<size_t>(k)])];
            place.Row = r;
            place.Offset = offset;
            place.Length = lengths[static_cast<size_t>(row[static_cast<size_t>(k)])] + spare / n + (k < spare % n ? 1 : 0);
            offset += place.Length;
        }
    }
    const int s = selected >= 0 && selected < static_cast<int>(lengths.size())
                      ? result.Tabs[static_cast<size_t>(selected)].Row
                      : 0;
    for (TTabPlace& place : result.Tabs) {
        const int r = place.Row;
        if (!scrollOpposite) {
            place.Distance = (r - s + count) % count;
        } else if (r >= s) {
            place.Distance = r - s;
        } else {
            // The rows before the selected one rolled over to the other side, the nearest first.
            place.Opposite = true;
            place.Distance = s - 1 - r;
        }
    }
    result.FarRows = scrollOpposite ? s : 0;
    result.NearRows = count - result.FarRows;
    return result;
}
