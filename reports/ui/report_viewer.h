#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPdfDocument;
class QPdfSearchModel;
class QPdfView;

// The report viewer: the report's PDF, read from its file page by page as it is shown,
// with zoom, page navigation, search, print, save as PDF and e-mail.
class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    // `pdfPath` stays owned by the caller (a private temporary folder).
    TPreviewForm(const QString& pdfPath, const QString& title, int copies, QWidget* parent = nullptr);

    int pageCount() const;
    int currentPage() const; // 0-based
    qreal zoomFactor() const;

    void goToPage(int page);
    void setZoomPercent(double percent);
    void fitWidth();
    void fitPage();
    // Finds the text from the page after the current one on; false when it is nowhere.
    bool findNext(const QString& text);
    bool saveAs(const QString& target);
    void printReport();
    void emailReport();

    // While the rest of the report is still being written: the first pages are shown, the
    // commands that need the whole report wait, and the page field says more will follow.
    // An empty status ends it.
    void setPreparing(const QString& status);
    bool isPreparing() const { return m_preparing; }
    // Shows the finished report in place of the first pages, on the same page.
    void replaceDocument(const QString& pdfPath);
    // The zoom as shown, whatever the zoom mode (fit width and fit page included).
    double zoomPercent() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updatePageField();
    void updateZoomField();
    void selectPage();

    QString m_path;
    int m_copies;
    QPdfDocument* m_document;
    QPdfView* m_view;
    QPdfSearchModel* m_search;
    QLineEdit* m_pageField;
    QComboBox* m_zoom;
    QLineEdit* m_find;
    class QLabel* m_status;
    QList<class QAction*> m_wholeReport; // commands that wait for the whole report
    bool m_fitted = false;
    bool m_preparing = false;
};
