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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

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
    bool m_fitted = false;
};
