#include "GlobalWidgets/floatingButtons.h"

#include "GlobalWidgets/navDrawer.h"

#include "constants.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kMargin = 16;
constexpr int kGap = 12;
}  // namespace

FloatingButtons::FloatingButtons(QWidget *screen, int side) : QWidget(screen), side_(side) {
    setObjectName(QStringLiteral("floatingButtons"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kGap);
    screen->installEventFilter(this);
    place();
}

QToolButton *FloatingButtons::addButton(const QIcon &icon, const QString &word, const QString &objectName,
                                        const QColor &background, const QColor &textColour) {
    auto *b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setText(word);
    b->setToolTip(word);
    b->setAccessibleName(word);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(icon);
    // The icon leaves room under it for the word, inside the round button.
    b->setIconSize(QSize(side_ * 2 / 5, side_ * 2 / 5));
    b->setFixedSize(side_, side_);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    const QColor hover = background.darker(112);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; padding-top: 4px;"
                                    " color: %4; font-family: \"%5\"; font-size: 13px; font-weight: 700; }"
                                    "QToolButton:hover, QToolButton:focus { background: %3; }"
                                    "QToolButton:disabled { background: #D0D0D0; }")
                         .arg(background.name())
                         .arg(side_ / 2)
                         .arg(hover.name(), textColour.name(), QString::fromLatin1(kFontFamily)));
    column_->addWidget(b);
    place();
    return b;
}

bool FloatingButtons::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                      event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest))
        place();
    return QWidget::eventFilter(watched, event);
}

void FloatingButtons::setBottomInset(int pixels) {
    bottomInset_ = pixels;
    place();
}

void FloatingButtons::place() {
    QWidget *screen = parentWidget();
    if (!screen) return;
    adjustSize();
    move(screen->width() - width() - kMargin, screen->height() - height() - kMargin - bottomInset_);
    raise();
    // An open drawer stays on top: its dimming covers these buttons as it covers the rest of the
    // screen, and a click there goes to the drawer (which closes), not to a button under it. The
    // drawer's pushing the screen aside asks for a layout, which brings the buttons here.
    for (NavDrawer *drawer : screen->findChildren<NavDrawer *>(Qt::FindDirectChildrenOnly))
        if (drawer->isVisible()) drawer->raise();
}
