#pragma once
// The class library's page control with its tab sheets, and the status bar, over QTabWidget and
// QStatusBar. A tab sheet lives inside the page control's page stack; the page control still
// hears the child-list notifications when a sheet is inserted or removed.

#include "Platform/controls/Control.h"
#include "Platform/graphics/ImageListLink.h"

#include <QStatusBar>
#include <QTabWidget>

class TPageControl;

enum class TTabStyle { tsTabs, tsButtons, tsFlatButtons };

class TTabSheet : public TQtControl<QWidget> {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return FPageControl; }
    // Moves the sheet to the end of `pageControl` (null: out of its page control).
    void SetPageControl(TPageControl* pageControl);
    const std::string& Caption() const { return Text(); }
    void SetCaption(const std::string& caption) { SetText(caption); }
    int PageIndex() const;
    // The picture of the sheet's tab in its page control's Images (-1: none).
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);

protected:
    void ApplyText(const std::string& text) override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    int FImageIndex = -1;
};

class TPageControl : public TQtControl<QTabWidget> {
public:
    explicit TPageControl(TComponent* AOwner, QWidget* parent = nullptr);
    ~TPageControl() override;

    int PageCount() const { return count(); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index) { setCurrentIndex(index); }

    // why: the look of the tabs is the platform style's; these keep the form's choice, and a
    // tab bar that sizes its tabs itself reads TabHeight and TabWidth (0: the text's size).
    TTabStyle Style() const { return FStyle; }
    void SetStyle(TTabStyle value) { FStyle = value; }
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool value) { FHotTrack = value; }
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value);
    // The pictures the tabs show, each sheet's by its ImageIndex.
    TCustomImageList* Images() const { return FImages.Images(); }
    void SetImages(TCustomImageList* images);

protected:
    LRESULT NativeDialogCode() const override { return DLGC_WANTARROWS; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void TabSizeChanged();
    void ApplyTabImage(int index);
    void ApplyTabImages();

    TTabStyle FStyle = TTabStyle::tsTabs;
    bool FHotTrack = false;
    int FTabHeight = 0;
    int FTabWidth = 0;
    TImageListLink FImages{*this};
};

class TStatusBar : public TQtControl<QStatusBar> {
public:
    explicit TStatusBar(TComponent* AOwner, QWidget* parent = nullptr);

    const std::string& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& text);

private:
    std::string FSimpleText;
};
