#include "reports/ui/report_viewer.h"

#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

TPreviewForm::TPreviewForm(const QString& pdfPath, const QString& title, int copies, QWidget* parent)
    : QDialog(parent), m_path(pdfPath), m_copies(copies)
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Quorvane Report Viewer - ") + title);
    setWindowState(windowState() | Qt::WindowMaximized);
    setMinimumSize(640, 480);
    m_document = new QPdfDocument(this);
    m_document->load(pdfPath);
    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("PdfView"));
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_search = new QPdfSearchModel(this);
    m_search->setDocument(m_document);

    auto* menus = new QMenuBar(this);
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar"));
    const auto action = [this](const char* name, const QString& text, auto slot, const QKeySequence& key = {}) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    file->addAction(action("MnuSaveAs", QStringLiteral("Save As..."), [this] {
        const QFileInfo info(m_path);
        const QString target = qvr::fileDialogService().saveFile(
            QStringLiteral("Save As"), info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".PDF"),
            QStringLiteral("Adobe Acrobat File|*.PDF"));
        if (!target.isEmpty())
            saveAs(target);
    }));
    file->addAction(action(
        "MnuPrint", QStringLiteral("&Print Document"), [this] { printReport(); }, QKeySequence::Print));
    file->addAction(action("MnuEmail", QStringLiteral("Email Document..."), [this] { emailReport(); }));
    file->addSeparator();
    file->addAction(action("MnuExit", QStringLiteral("E&xit"), [this] { accept(); }));
    QMenu* page = menus->addMenu(QStringLiteral("&Page"));
    QAction* firstPage = action(
        "MnuFirstPage", QStringLiteral("&First Page"), [this] { goToPage(0); }, QKeySequence(Qt::CTRL | Qt::Key_Home));
    QAction* lastPage = action(
        "MnuLastPage", QStringLiteral("&Last Page"), [this] { goToPage(pageCount() - 1); },
        QKeySequence(Qt::CTRL | Qt::Key_End));
    QAction* prevPage = action(
        "MnuPrevPage", QStringLiteral("&Previous Page"), [this] { goToPage(currentPage() - 1); },
        QKeySequence(Qt::Key_PageUp));
    QAction* nextPage = action(
        "MnuNextPage", QStringLiteral("&Next Page"), [this] { goToPage(currentPage() + 1); },
        QKeySequence(Qt::Key_PageDown));
    page->addActions({firstPage, lastPage, prevPage, nextPage});
    page->addAction(action("MnuSelectPage", QStringLiteral("&Select Page"), [this] { selectPage(); }));
    QMenu* zoom = menus->addMenu(QStringLiteral("&Zoom"));
    zoom->addAction(action(
        "MnuZoomOut", QStringLiteral("Zoom &Out"), [this] { setZoomPercent(zoomPercent() / 1.25); },
        QKeySequence::ZoomOut));
    zoom->addAction(action(
        "MnuZoomIn", QStringLiteral("Zoom &In"), [this] { setZoomPercent(zoomPercent() * 1.25); },
        QKeySequence::ZoomIn));
    QAction* full = action("MnuFullPage", QStringLiteral("&Full Page"), [this] { fitPage(); });
    QAction* width = action("MnuPageWidth", QStringLiteral("&Page Width"), [this] { fitWidth(); });
    zoom->addActions({full, width});
    zoom->addAction(action("MnuFullSize", QStringLiteral("Full &Size"), [this] { setZoomPercent(100); }));

    QAction* print = findChild<QAction*>(QStringLiteral("MnuPrint"));
    QAction* mail = findChild<QAction*>(QStringLiteral("MnuEmail"));
    QAction* save = findChild<QAction*>(QStringLiteral("MnuSaveAs"));
    save->setToolTip(QStringLiteral("Save this report as a PDF file"));
    mail->setToolTip(QStringLiteral("E-Mail Report"));
    print->setToolTip(QStringLiteral("Print Report"));
    full->setToolTip(QStringLiteral("Fit Page"));
    width->setToolTip(QStringLiteral("Fit Width"));
    toolbar->addActions({save, mail, print});
    toolbar->addSeparator();
    toolbar->addActions({full, width});
    m_zoom = new QComboBox(toolbar);
    m_zoom->setObjectName(QStringLiteral("ZoomBox"));
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("125%"), QStringLiteral("100%"),
                      QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%")});
    m_zoom->setCurrentText(QStringLiteral("100%"));
    m_zoom->setToolTip(QStringLiteral("Zoom"));
    toolbar->addWidget(m_zoom);
    const auto applyZoom = [this](const QString& text) {
        QString digits;
        for (const QChar c : text) {
            if (c.isDigit() || c == u'.')
                digits += c;
        }
        if (digits.toDouble() > 0)
            setZoomPercent(digits.toDouble());
        else
            updateZoomField();
    };
    connect(m_zoom, &QComboBox::textActivated, this, applyZoom);
    toolbar->addSeparator();
    toolbar->addActions({firstPage, prevPage});
    m_pageField = new QLineEdit(toolbar);
    m_pageField->setObjectName(QStringLiteral("PageField"));
    m_pageField->setReadOnly(true);
    m_pageField->setMaximumWidth(110);
    m_pageField->setAlignment(Qt::AlignCenter);
    m_pageField->setToolTip(QStringLiteral("Double-click to choose a page"));
    m_pageField->installEventFilter(this);
    toolbar->addWidget(m_pageField);
    toolbar->addActions({nextPage, lastPage});
    firstPage->setText(QStringLiteral("|<"));
    prevPage->setText(QStringLiteral("<"));
    nextPage->setText(QStringLiteral(">"));
    lastPage->setText(QStringLiteral(">|"));
    toolbar->addSeparator();
    auto* findLabel = new QLabel(QStringLiteral("&Find:"), toolbar);
    m_find = new QLineEdit(toolbar);
    m_find->setObjectName(QStringLiteral("FindField"));
    m_find->setMaximumWidth(180);
    findLabel->setBuddy(m_find);
    toolbar->addWidget(findLabel);
    toolbar->addWidget(m_find);
    // Below the pages, where a narrow window's tool bar cannot hide it.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblStatus"));
    m_status->setContentsMargins(6, 2, 6, 2);
    m_status->hide();
    m_wholeReport = {save, mail, print};
    connect(m_find, &QLineEdit::returnPressed, this, [this] {
        if (!m_find->text().isEmpty() && !findNext(m_find->text()))
            qvr::inform(QStringLiteral("\"%1\" was not found in the report.").arg(m_find->text()));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menus);
    layout->addWidget(toolbar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);

    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] { updatePageField(); });
    connect(m_view, &QPdfView::zoomFactorChanged, this, [this] { updateZoomField(); });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePageField(); });
    updatePageField();
}

int TPreviewForm::pageCount() const
{
    return m_document->pageCount();
}

int TPreviewForm::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

qreal TPreviewForm::zoomFactor() const
{
    return m_view->zoomFactor();
}

void TPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!std::exchange(m_fitted, true))
        fitWidth();
}

void TPreviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    updateZoomField();
}

void TPreviewForm::updatePageField()
{
    m_pageField->setText(
        QStringLiteral("%1 of %2%3").arg(currentPage() + 1).arg(pageCount()).arg(m_preparing ? u"+" : u""));
}

double TPreviewForm::zoomPercent() const
{
    const QPdfView::ZoomMode mode = m_view->zoomMode();
    if (mode == QPdfView::ZoomMode::Custom || pageCount() == 0)
        return m_view->zoomFactor() * 100;
    // The view fits the page the way it lays pages out: points at the screen's resolution,
    // inside the document margins.
    const QSizeF points = m_document->pagePointSize(std::max(0, currentPage()));
    const double perPoint = m_view->logicalDpiX() / 72.0;
    const QMargins margins = m_view->documentMargins();
    const QSize room =
        m_view->viewport()->size() - QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (points.isEmpty())
        return 100;
    double factor = room.width() / (points.width() * perPoint);
    if (mode == QPdfView::ZoomMode::FitInView)
        factor = std::min(factor, room.height() / (points.height() * perPoint));
    return factor * 100;
}

void TPreviewForm::updateZoomField()
{
    m_zoom->setCurrentText(QStringLiteral("%1%").arg(std::lround(zoomPercent())));
}

void TPreviewForm::setPreparing(const QString& status)
{
    m_preparing = !status.isEmpty();
    m_status->setText(status);
    m_status->setVisible(m_preparing);
    for (QAction* a : std::as_const(m_wholeReport))
        a->setEnabled(!m_preparing);
    updatePageField();
}

void TPreviewForm::replaceDocument(const QString& pdfPath)
{
    const int page = currentPage();
    m_path = pdfPath;
    m_document->load(pdfPath);
    m_search->setDocument(m_document);
    goToPage(page);
    updateZoomField();
}

void TPreviewForm::goToPage(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    m_view->pageNavigator()->jump(page, QPointF(), m_view->zoomFactor());
    updatePageField();
}

void TPreviewForm::setZoomPercent(double percent)
{
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::clamp(percent, 10.0, 800.0) / 100.0);
    updateZoomField();
}

void TPreviewForm::fitWidth()
{
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    updateZoomField();
}

void TPreviewForm::fitPage()
{
    m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    updateZoomField();
}

void TPreviewForm::selectPage()
{
    bool ok = false;
    const int page = QInputDialog::getInt(this, QStringLiteral("Page Selector"), QStringLiteral("Page Number to View"),
                                          currentPage() + 1, 1, std::max(1, pageCount()), 1, &ok);
    if (ok)
        goToPage(page - 1);
}

bool TPreviewForm::findNext(const QString& text)
{
    m_search->setSearchString(text);
    // The search model fills as it goes; its results for a page are read on demand.
    const int count = pageCount();
    for (int step = 1; step <= count; ++step) {
        const int page = (currentPage() + step) % count;
        if (!m_search->resultsOnPage(page).isEmpty()) {
            goToPage(page);
            return true;
        }
    }
    return false;
}

bool TPreviewForm::saveAs(const QString& chosen)
{
    QString target = chosen;
    if (!target.endsWith(QStringLiteral(".PDF"), Qt::CaseInsensitive))
        target += QStringLiteral(".pdf");
    QFile::remove(target);
    if (!QFile::copy(m_path, target)) {
        qvr::warn(QStringLiteral("Unable to convert Report to PDF file."));
        return false;
    }
    return true;
}

void TPreviewForm::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Quorvane Report"));
    printer.setFullPage(true);
    printer.setCopyCount(m_copies);
    printer.setFromTo(1, pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print Report"));
    dialog.setMinMax(1, pageCount());
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int from = 1, to = pageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        from = std::max(1, printer.fromPage());
        to = std::min(pageCount(), printer.toPage());
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        qvr::warn(QStringLiteral("The report cannot be printed on this printer."));
        return;
    }
    // Each page is drawn at the printer's resolution (up to 300 dpi), one at a time.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double dpi = std::min(300, printer.resolution());
    for (int p = from - 1; p < to; ++p) {
        if (p > from - 1)
            printer.newPage();
        const QSizeF points = m_document->pagePointSize(p);
        const QSize pixels((points * dpi / 72.0).toSize());
        QImage image = m_document->render(p, pixels);
        QImage onWhite(image.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter(&onWhite).drawImage(0, 0, image);
        painter.drawImage(QRectF(QPointF(0, 0), paper.size()), onWhite);
    }
    painter.end();
}

void TPreviewForm::emailReport()
{
    // The mail program gets a copy it may keep as long as it likes.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString attachment = folder + QStringLiteral("/Report.pdf");
    QFile::remove(attachment);
    if (!QFile::copy(m_path, attachment)) {
        qvr::warn(QStringLiteral("Unable to convert Report to PDF file."));
        return;
    }
    QProcess mail;
    mail.setProgram(QStringLiteral("xdg-email"));
    mail.setArguments({QStringLiteral("--attach"), attachment});
    mail.start();
    const bool started = mail.waitForStarted(5000);
    const bool finished = started && mail.waitForFinished(20000);
    if (!started || (finished && mail.exitCode() != 0))
        qvr::warn(QStringLiteral("Error while trying to send email: no mail program is set up on this computer to "
                                 "send the report (xdg-email could not start one)."));
}

void TPreviewForm::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = m_view->verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
        if (!(event->modifiers() & Qt::ControlModifier)) {
            bar->setValue(bar->minimum());
            return;
        }
        break;
    case Qt::Key_End:
        if (!(event->modifiers() & Qt::ControlModifier)) {
            bar->setValue(bar->maximum());
            return;
        }
        break;
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pageField && event->type() == QEvent::MouseButtonDblClick) {
        selectPage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
