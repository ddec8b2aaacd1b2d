#pragma once
// TSrcEditScrollBar: the editor's scroll bar, whose two arrows can be disabled one by one: a
// disabled arrow is drawn greyed and takes no clicks, while the rest of the bar works.

#include <QScrollBar>

class QMouseEvent;
class QPaintEvent;

class TSrcEditScrollBar : public QScrollBar {
public:
    TSrcEditScrollBar(Qt::Orientation orientation, QWidget* parent);

    // The left or up arrow (sub) and the right or down arrow (add).
    void SetDisabledArrows(bool sub, bool add);
    bool SubArrowDisabled() const { return FSubDisabled; }
    bool AddArrowDisabled() const { return FAddDisabled; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool FSubDisabled = false;
    bool FAddDisabled = false;
};
