#include "ui/qvr_place.h"

#include "core/settings/ini_file.h"
#include "core/settings/settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <algorithm>

using namespace qvr;

namespace {

// The flag a minimized window carries when it goes back to maximized, not normal.
constexpr int kRestoreToMaximized = 2;

QString placementSection()
{
    return QString::fromUtf8(kPlacementSection);
}

// Moves `rect` inside `area`, shrinking it first where it is larger, though not below
// `minimum`; what is larger than the area then starts at its top left.
QRect inside(const QRect& rect, const QRect& area, const QSize& minimum)
{
    const QSize size = rect.size().boundedTo(area.size()).expandedTo(minimum);
    const int x = qMax(area.left(), qMin(rect.left(), area.left() + area.width() - size.width()));
    const int y = qMax(area.top(), qMin(rect.top(), area.top() + area.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

// A place saved on a screen that is gone is moved onto the primary screen, and one larger
// than the screen (a main window grown by an arrangement of its children, a smaller
// screen since) is brought back inside it, title bar and frame included.
QRect ontoScreen(const QRect& rect, const QWidget* window)
{
    const QScreen* screen = nullptr;
    for (const QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->availableGeometry().intersects(rect)) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    QMargins frame;
    if (window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect client = window->geometry();
        frame = QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                         outer.bottom() - client.bottom());
    }
    return inside(rect, screen->availableGeometry() - frame, window->minimumSize());
}

} // namespace

TQVRPlace::TQVRPlace(QWidget* owner) : QObject(owner), m_owner(owner)
{
    if (owner)
        owner->installEventFilter(this);
}

QString TQVRPlace::iniFileName() const
{
    return m_iniFileName.isEmpty() ? QString::fromUtf8(kDefaultPlacementFile) : m_iniFileName;
}

void TQVRPlace::setIniFileName(const QString& fileName)
{
    m_iniFileName = fileName;
}

QString TQVRPlace::entry() const
{
    if (!m_entry.isEmpty() || !m_owner)
        return m_entry;
    return m_owner->objectName();
}

void TQVRPlace::setEntry(const QString& entry)
{
    m_entry = entry;
}

bool TQVRPlace::isMdiChild() const
{
    return m_owner && qobject_cast<QMdiSubWindow*>(m_owner->parentWidget()) != nullptr;
}

QWidget* TQVRPlace::target() const
{
    if (!m_owner)
        return nullptr;
    if (isMdiChild())
        return m_owner->parentWidget();
    return m_owner->window();
}

QRect TQVRPlace::normalRect() const
{
    QWidget* window = target();
    const Qt::WindowStates state = window->windowState();
    if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return window->geometry();
    if (window->isWindow() && window->normalGeometry().isValid())
        return window->normalGeometry();
    return m_lastNormal.isValid() ? m_lastNormal : window->geometry();
}

bool TQVRPlace::currentPlacement(PlacementValue* value, QString* errorText) const
{
    QWidget* window = target();
    if (!window) {
        if (errorText)
            *errorText = QStringLiteral("Unable to retrieve window placement from INI");
        return false;
    }
    const Qt::WindowStates state = window->windowState();
    PlacementValue v;
    v.flags = (state & Qt::WindowMinimized) && (state & Qt::WindowMaximized) ? kRestoreToMaximized : 0;
    if (state & Qt::WindowMinimized)
        v.showCmd = ShowMinimized;
    else if (state & Qt::WindowMaximized)
        v.showCmd = ShowMaximized;
    else
        v.showCmd = ShowNormal;
    v.minX = v.minY = v.maxX = v.maxY = -1;
    const QRect normal = normalRect();
    v.normalLeft = normal.left();
    v.normalTop = normal.top();
    v.normalRight = normal.left() + normal.width();
    v.normalBottom = normal.top() + normal.height();
    if (value)
        *value = v;
    return true;
}

bool TQVRPlace::SavePlacement(QString* errorText)
{
    PlacementValue value;
    if (!currentPlacement(&value, errorText))
        return false;
    return IniFile(iniFileName()).writeString(placementSection(), entry(), formatPlacement(value), errorText);
}

bool TQVRPlace::RestorePlacement()
{
    QWidget* window = target();
    if (!window)
        return false;
    const QString text = IniFile(iniFileName()).readString(placementSection(), entry());
    if (text.isEmpty())
        return false;
    const PlacementValue value = parsePlacement(text);
    if (!value.isRestorable())
        return false;
    QRect normal(value.normalLeft, value.normalTop, value.normalRight - value.normalLeft,
                 qMax(1, value.normalBottom - value.normalTop));
    if (window->isWindow())
        normal = ontoScreen(normal, window);

    // The normal rectangle is set in the normal state so that it is what the window
    // returns to from maximized or minimized.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
        if (sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
            sub->showNormal();
        sub->setGeometry(normal);
        m_lastNormal = normal;
        if (value.showCmd == ShowMaximized)
            sub->showMaximized();
        else if (value.showCmd == ShowMinimized)
            sub->showMinimized();
        return true;
    }
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(normal);
    m_lastNormal = normal;
    Qt::WindowStates state = Qt::WindowNoState;
    if (value.showCmd == ShowMaximized)
        state = Qt::WindowMaximized;
    else if (value.showCmd == ShowMinimized)
        state = (value.flags & kRestoreToMaximized) ? (Qt::WindowMinimized | Qt::WindowMaximized) : Qt::WindowMinimized;
    window->setWindowState(state);
    return true;
}

bool TQVRPlace::PlaceOnOpen()
{
    if (RestorePlacement())
        return true;
    FitIntoWorkspace();
    return false;
}

QRect TQVRPlace::workspace() const
{
    if (!isMdiChild())
        return {};
    // The sub-window lives on the area's viewport, which is what shows of the area.
    const QWidget* viewport = target()->parentWidget();
    return viewport ? viewport->rect() : QRect();
}

void TQVRPlace::FitIntoWorkspace()
{
    QWidget* window = target();
    const QRect area = workspace();
    if (!window || area.isEmpty() || window == m_owner)
        return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    if (QLayout* layout = window->layout())
        layout->activate();
    // The sub-window's title bar and border around the form.
    const QSize frame = window->size() - m_owner->size();
    const QSize room = area.size() - frame;
    const QSize layoutNeed = m_owner->minimumSizeHint().expandedTo(QSize(0, 0));
    QSize need = m_owner->minimumSize().expandedTo(layoutNeed);
    if (need.width() > room.width() || need.height() > room.height()) {
        // A smallest size chosen for larger screens must not push the window's buttons out
        // of reach; what the layout needs to show every control still holds.
        const QSize smallest = m_owner->minimumSize().boundedTo(room).expandedTo(layoutNeed);
        m_owner->setMinimumSize(smallest.boundedTo(m_owner->minimumSize()));
        window->setMinimumSize(window->minimumSize().boundedTo(m_owner->minimumSize() + frame));
        need = m_owner->minimumSize().expandedTo(layoutNeed);
    }
    const QSize content = m_owner->size().expandedTo(m_owner->sizeHint()).boundedTo(room).expandedTo(need);
    const QSize size = content + frame;
    // Where the area placed it, unless that leaves part of it outside.
    const auto inside = [](int at, int length, int start, int roomLength) {
        return std::max(start, std::min(at, start + roomLength - length));
    };
    const QPoint at(inside(window->x(), size.width(), area.left(), area.width()),
                    inside(window->y(), size.height(), area.top(), area.height()));
    window->setGeometry(QRect(at, size));
}

bool TQVRPlace::eventFilter(QObject* watched, QEvent* event)
{
    // A form becomes an MDI child after it is made; from then on its sub-window is watched.
    if (event->type() == QEvent::ParentChange && watched == m_owner && target() != m_owner)
        target()->installEventFilter(this);
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == target()) {
        const QWidget* window = target();
        if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
            m_lastNormal = window->geometry();
    }
    return QObject::eventFilter(watched, event);
}
