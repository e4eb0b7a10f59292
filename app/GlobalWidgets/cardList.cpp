#include "GlobalWidgets/cardList.h"

#include "GlobalWidgets/pages.h"
#include "constants.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>

CardList::CardList(QAbstractItemModel *model, QAbstractItemDelegate *cards, QWidget *parent) : QStackedWidget(parent) {
    view_ = new QListView(this);
    view_->setObjectName(QStringLiteral("list"));
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setMouseTracking(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setModel(model);
    view_->setItemDelegate(cards);
    view_->installEventFilter(this);
    connect(view_, &QListView::clicked, this, [this](const QModelIndex &index) { emit opened(index.row()); });
    message_ = styledLabel(QString(), TextStyle{blackText, 17, 700}, this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    loader_ = inlineLoader(QStringLiteral("caricamento..."), this);
    addWidget(view_);
    addWidget(message_);
    addWidget(loader_);
    setCurrentWidget(loader_);
}

void CardList::showCards() { setCurrentWidget(view_); }

void CardList::showMessage(const QString &text) {
    message_->setText(text);
    setCurrentWidget(message_);
}

void CardList::showLoader() { setCurrentWidget(loader_); }

QString CardList::state() const {
    if (currentWidget() == view_) return QStringLiteral("list");
    if (currentWidget() == message_) return QStringLiteral("message");
    return QStringLiteral("loader");
}

bool CardList::eventFilter(QObject *watched, QEvent *event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && view_->currentIndex().isValid()) {
            emit opened(view_->currentIndex().row());
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}
