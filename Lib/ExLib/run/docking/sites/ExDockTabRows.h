#pragma once
// Where the tabs of a multi-line tab control stand: the tabs fill rows in order, the first row
// next to the pages; the row that holds the selected tab always lies next to the pages. Rows
// that do not fit move on in a circle: without ScrollOpposite the rows turn round on the tab
// side, with it the rows that stood between the selected one and the pages go to the other side
// of the pages. Without RaggedRight the tabs of every row stretch to fill the row when there is
// more than one row.

#include <vector>

struct TTabPlace {
    int Row = 0;          // the row in filling order (0: the first tabs)
    int Distance = 0;     // rows between this row and the pages on its side
    bool Opposite = false; // on the other side of the pages
    int Offset = 0;       // along the row, from its start
    int Length = 0;       // along the row
};

struct TTabRows {
    std::vector<TTabPlace> Tabs;
    int RowCount = 0;
    int NearRows = 0; // on the tab side
    int FarRows = 0;  // on the other side
};

// `lengths`: the tabs' natural lengths along a row; `available`: a row's length; `selected`:
// the selected tab (-1: none).
TTabRows PlaceTabRows(const std::vector<int>& lengths, int available, int selected, bool raggedRight,
                      bool scrollOpposite);
