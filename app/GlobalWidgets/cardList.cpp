/*
 * Switches a stacked widget between cards, a message and a loader, and floats a small refresh sign
 * above the cards. The load template in the header drives it: showWorking picks the sign or the
 * loader, then the caller's show function or an error message sets the final state. Mouse clicks
 * and the Enter keys both end in the opened signal with the row number. The refresh sign belongs
 * to the cards alone, so switching to the message or the loader hides it.
 */
#include "GlobalWidgets/cardList.h"
#include "GlobalWidgets/rowAccess.h"

#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/pages.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>

CardList::CardList(QAbstractItemModel *model, QAbstractItemDelegate *cards, QWidget *parent) : QStackedWidget(parent) {
    view_ = new QListView(this);
    rowAccess::exposeRowsThatOpen(view_);
    view_->setObjectName(QStringLiteral("list"));
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setFrameShape(QFrame::NoFrame);
    // Makes the view receive mouse moves with no button pressed, which hover effects on painted
    // cards depend on.
    view_->setMouseTracking(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setModel(model);
    view_->setItemDelegate(cards);
    // Key presses go to the view, not to this widget, so Enter has to be caught through a filter.
    view_->installEventFilter(this);
    connect(view_, &QListView::clicked, this, [this](const QModelIndex &index) { emit opened(index.row()); });
    message_ = styledLabel(QString(), TextStyle{blackText, 17, 600}, this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    loader_ = inlineLoader(QStringLiteral("caricamento..."), this);
    addWidget(view_);
    addWidget(message_);
    addWidget(loader_);
    setCurrentWidget(loader_);

    // Not a page of the stack: it floats over the cards' top edge while a refresh runs.
    refreshing_ = new QWidget(this);
    refreshing_->setObjectName(QStringLiteral("refreshing"));
    refreshing_->setAccessibleName(QStringLiteral("Aggiornamento in corso"));
    refreshing_->setAttribute(Qt::WA_StyledBackground);
    // Clicks and wheel turns over the sign reach the cards beneath it.
    refreshing_->setAttribute(Qt::WA_TransparentForMouseEvents);
    refreshing_->setStyleSheet(QStringLiteral("#refreshing { background: white; border: 1px solid #DDDDDD;"
                                              " border-radius: 18px; }"));
    auto *pill = new QHBoxLayout(refreshing_);
    pill->setContentsMargins(14, 6, 18, 6);
    pill->setSpacing(10);
    pill->addWidget(new Spinner(refreshing_, 22));
    auto *caption = styledLabel(QStringLiteral("caricamento..."), TextStyle{greyLogo, 16, 600}, refreshing_);
    caption->setObjectName(QStringLiteral("refreshingCaption"));
    pill->addWidget(caption);
    refreshing_->hide();
}

void CardList::showWorking() {
    // Only visible cards are worth keeping during a load. From the message, or from the loader
    // itself, the loader is the page to show.
    if (currentWidget() == view_)
        setRefreshing(true);
    else
        showLoader();
}

void CardList::setRefreshing(bool on) {
    refreshing_->setVisible(on);
    if (!on) return;
    // The position is worked out each time the sign appears, from its current size hint, and raise
    // then puts it above the stack's pages.
    placeRefreshIndicator();
    refreshing_->raise();
}

void CardList::placeRefreshIndicator() {
    const QSize size = refreshing_->sizeHint();
    // Centred across, 12 px from the top: in a list 800 wide, a sign 200 wide starts at x = 300.
    refreshing_->setGeometry((width() - size.width()) / 2, 12, size.width(), size.height());
}

void CardList::resizeEvent(QResizeEvent *event) {
    QStackedWidget::resizeEvent(event);
    // No layout manages the sign, so it has to be centred again whenever the width changes.
    placeRefreshIndicator();
}

void CardList::setMessageWeight(int weight) { TextStyle{blackText, 17, weight}.apply(message_); }

// Leaves the refresh sign as it is; during a load it has already been switched off before the show
// function runs.
void CardList::showCards() { setCurrentWidget(view_); }

void CardList::showMessage(const QString &text) {
    message_->setText(text);
    setRefreshing(false);
    setCurrentWidget(message_);
}

void CardList::showLoader() {
    setRefreshing(false);
    setCurrentWidget(loader_);
}

QString CardList::state() const {
    if (currentWidget() == view_) return QStringLiteral("list");
    if (currentWidget() == message_) return QStringLiteral("message");
    // The stack has three pages, so whatever is neither cards nor message is the loader.
    return QStringLiteral("loader");
}

bool CardList::eventFilter(QObject *watched, QEvent *event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && view_->currentIndex().isValid()) {
            emit opened(view_->currentIndex().row());
            // Consumes the key, so the view does not handle the same Enter as well. Without a
            // valid current card the key goes on as usual.
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}
