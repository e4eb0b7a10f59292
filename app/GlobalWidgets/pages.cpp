/*
 * Builds the start-up and no-connection pages, a loader, an asset picture, a banner for kept
 * lists, and the widget that swaps a screen for the no-connection page. ConnectionMonitor holds
 * the content and a NoConnection page in one stacked layout, and follow() picks between them on
 * each connectivity signal. The banner starts hidden, and showKeptFrom() shows or hides it
 * according to whether a reading time is given.
 */
#include "GlobalWidgets/pages.h"

#include "GlobalWidgets/customDialogs.h"
#include "Platform/platform.h"
#include "constants.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

// Height follows from width. A picture that cannot be loaded leaves an empty label, still named
// after its path.
QLabel *assetImage(const QString &path, int width, QWidget *parent) {
    auto *label = new QLabel(parent);
    // The ":/" prefix makes the path a Qt resource path, so "assets/images/logoFD.png" is read
    // from ":/assets/images/logoFD.png".
    const QPixmap pm(QStringLiteral(":/") + path);
    label->setObjectName(path);
    if (!pm.isNull()) label->setPixmap(pm.scaledToWidth(width, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *inlineLoader(const QString &caption, QWidget *parent) {
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("loader"));
    auto *col = new QVBoxLayout(w);
    // This stretch and the one at the end share the spare height equally, which keeps the spinner
    // and caption in the middle.
    col->addStretch();
    col->addWidget(new Spinner(w), 0, Qt::AlignHCenter);
    auto *text = styledLabel(caption, TextStyle{greyLogo, 17, 500}, w);
    text->setObjectName(QStringLiteral("loaderCaption"));
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    col->addStretch();
    return w;
}

LoadingPage::LoadingPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LoadingPage"));
    // A plain child widget paints no background of its own, so without this whatever lies behind
    // the page would show through.
    setAutoFillBackground(true);
    auto *col = new QVBoxLayout(this);
    col->addStretch();
    col->addWidget(assetImage(QStringLiteral("assets/images/logo_squared.png"), 300, this), 0, Qt::AlignHCenter);
    col->addSpacing(80);
    col->addWidget(new Spinner(this), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto *caption = styledLabel(QStringLiteral("caricamento..."), theme::displayMedium, this);
    caption->setAlignment(Qt::AlignCenter);
    col->addWidget(caption);
    col->addStretch();
}

NoConnection::NoConnection(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NoConnection"));
    setAutoFillBackground(true);
    auto *col = new QVBoxLayout(this);
    col->addStretch();
    col->addWidget(assetImage(QStringLiteral("assets/images/logoFD.png"), 250, this), 0, Qt::AlignHCenter);
    auto *oops = styledLabel(QStringLiteral("Opppsss!"), TEXTSTYLE_FORM_FIELD, this);
    oops->setAlignment(Qt::AlignCenter);
    auto *lines = styledLabel(QStringLiteral("internet non disponibile\nControllare la connessione."),
                              TEXTSTYLE_FORM_FIELD, this);
    lines->setAlignment(Qt::AlignCenter);
    col->addWidget(oops);
    col->addWidget(lines);
    col->addSpacing(20);
    // The page goes away by itself when the connection returns; the button only reassures.
    auto *retry = new QPushButton(QStringLiteral("Riprova"), this);
    retry->setMinimumSize(300, 40);
    retry->setMaximumSize(500, 50);
    // Qt reads these colours as #AARRGGBB: the gradient goes from opaque (FF) on the left to about
    // half transparent (7E) on the right.
    retry->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; border-radius: 10px; font-family: Nunito;"
                       " font-size: 18px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                       " stop:0 #FF5B5C5A, stop:1 #7E3B3B37); }"));
    col->addWidget(retry, 0, Qt::AlignHCenter);
    col->addStretch();
}

ConnectionMonitor::ConnectionMonitor(QWidget *content, QWidget *parent) : QWidget(parent), content_(content) {
    setObjectName(QStringLiteral("ConnectionMonitor"));
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(content_);
    offline_ = new NoConnection(this);
    pages_->addWidget(offline_);
    connect(&connectivity(), &Connectivity::onlineChanged, this, &ConnectionMonitor::follow);
    // Both pages must be in the stack before this call, which picks the first one. Nobody can have
    // connected to onlineChanged yet, so its first emission goes unheard.
    follow(connectivity().isOnline());
}

bool ConnectionMonitor::showsContent() const { return pages_->currentWidget() == content_; }

// Applies the new rule at once, so onlineChanged is emitted again even if the network state is the
// same. The function is kept and called later, so whatever it captures must live as long as this
// widget.
void ConnectionMonitor::setReadableOffline(std::function<bool()> readable) {
    readableOffline_ = std::move(readable);
    follow(connectivity().isOnline());
}

// The readable function is asked only while offline; an empty one counts as no. Offline with a
// kept list shows the content, yet the signal still carries false, because it reports the network
// and not the visible page.
void ConnectionMonitor::follow(bool online) {
    const bool showContent = online || (readableOffline_ && readableOffline_());
    pages_->setCurrentWidget(showContent ? content_ : static_cast<QWidget *>(offline_));
    emit onlineChanged(online);
}

QLabel *keptListBanner(QWidget *parent) {
    auto *banner = new QLabel(parent);
    // The style sheet below selects by this name, so the two must change together.
    banner->setObjectName(QStringLiteral("keptBanner"));
    banner->setWordWrap(true);
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet(QStringLiteral("#keptBanner { background: %1; color: white; padding: 6px; %2 }")
                              .arg(greyLogo.name(), TextStyle{Qt::white, 15, 600}.css()));
    banner->hide();
    return banner;
}

// The time is shown in local time: a list read at 08:05 UTC appears as 09:05 one hour ahead.
// Without a time the banner is hidden and keeps its old text.
void showKeptFrom(QLabel *banner, const QString &what, const std::optional<QDateTime> &readAt) {
    banner->setVisible(readAt.has_value());
    if (!readAt) return;
    const QDateTime at = readAt->toLocalTime();
    // All three values go in through one arg() call, so a "%2" inside what is not taken for a
    // placeholder.
    banner->setText(QStringLiteral("Senza connessione: %1 lette il %2 alle %3.")
                        .arg(what, at.toString(QStringLiteral("dd-MM-yyyy")), at.toString(QStringLiteral("HH:mm"))));
}
