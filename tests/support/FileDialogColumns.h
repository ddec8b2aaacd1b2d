#pragma once
// What a file dialog's detail view must show: every column after the name wide enough for its
// texts, as a person reads them.

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QString>
#include <QTreeView>
#include <gtest/gtest.h>

// Checks the first `rows` rows of the folder shown.
inline void ExpectColumnsShowTextsWhole(const QTreeView& view, int rows)
{
    const QFontMetrics metrics(view.font());
    for (int column = 1; column < view.header()->count(); ++column) {
        if (view.isColumnHidden(column))
            continue;
        const int width = view.columnWidth(column);
        for (int row = 0; row < rows; ++row) {
            const QString text = view.model()->index(row, column, view.rootIndex()).data().toString();
            EXPECT_GE(width, metrics.horizontalAdvance(text)) << text.toStdString();
        }
        EXPECT_GE(width, static_cast<const QAbstractItemView&>(view).sizeHintForColumn(column)) << "column " << column;
    }
}
