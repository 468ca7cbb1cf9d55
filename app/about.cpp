#include "app/about.h"

#include "app/startup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kMaker = QStringLiteral("Corvenna Software");
const QString kMakerMail = QStringLiteral("support@corvenna.example");
const QString kMakerSite = QStringLiteral("https://www.corvenna.example");
const QString kMembersSite = QStringLiteral("https://members.corvenna.example");

QLabel* link(QWidget* parent, const QString& url, const QString& text, const char* name)
{
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text.toHtmlEscaped()), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

// A drawn picture: the program has no artwork of its own yet.
QPixmap productPicture(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect().adjusted(0, 0, 0, -height / 4), Qt::AlignCenter, QStringLiteral("Quorvane"));
    font.setPointSize(11);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(pixmap.rect().adjusted(0, height / 3, 0, 0), Qt::AlignCenter,
                     QStringLiteral("Denied claims, worked and appealed"));
    return pixmap;
}

} // namespace

TFrmAbout::TFrmAbout(QWidget* parent) : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("About Quorvane"));
    auto* picture = new QLabel(this);
    picture->setPixmap(productPicture(320, 110));
    auto* product = new QLabel(QStringLiteral("Quorvane"), this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    auto* version = new QLabel(QStringLiteral("Version ") + QString::fromLatin1(qvr::kProgramVersion), this);
    version->setObjectName(QStringLiteral("LblVersion"));
    auto* maker = new QLabel(QStringLiteral("Made by ") + kMaker, this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addWidget(maker);
    layout->addWidget(link(this, QStringLiteral("mailto:") + kMakerMail, kMakerMail, "LblMail"));
    layout->addWidget(link(this, kMakerSite, kMakerSite, "LblWeb"));
    layout->addWidget(link(this, kMembersSite, kMembersSite, "LblMembers"));
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    auto* picture = new QLabel(this);
    picture->setPixmap(productPicture(420, 180));
    auto* maker = new QLabel(kMaker, this);
    maker->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(picture);
    layout->addWidget(maker);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
