/*
 * Shows the application's name, version and build number and offers a button that empties the
 * picture cache. The constructor creates three empty value labels, fills them with placeholder
 * data through show(), then fills them again from readPackageInfo() on the next turn of the event
 * loop. value() reads back what a label currently displays.
 */
#include "Screens/GlobalScreen/InfoAppScreen.h"

#include "Platform/imageCache.h"
#include "Platform/platform.h"
#include "constants.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString orNotSet(const QString &v) { return v.isEmpty() ? QStringLiteral("Not set") : v; }
}  // namespace

InfoAppScreen::InfoAppScreen(QWidget *parent) : AppScreen(parent) {
    setObjectName(QStringLiteral("InfoAppScreen"));
    setTitle(QStringLiteral("Informazioni APP"));
    body()->addStretch();
    // value is a reference to the member pointer, so each call also sets name_, version_ or
    // build_; all three must be set before show() runs. The title doubles as the object name that
    // value() looks up.
    auto row = [this](const QString &title, QLabel *&value) {
        auto *t = styledLabel(title, TextStyle{greyLogo, 18, 700}, this);
        t->setAlignment(Qt::AlignCenter);
        value = styledLabel(QString(), TextStyle{greyLogo, 17, 400}, this);
        value->setObjectName(title);
        value->setAlignment(Qt::AlignCenter);
        body()->addWidget(t);
        body()->addWidget(value);
        body()->addSpacing(16);
    };
    row(QStringLiteral("App name"), name_);
    row(QStringLiteral("App version"), version_);
    row(QStringLiteral("Build number"), build_);
    body()->addSpacing(100);
    auto *clear = new QPushButton(QStringLiteral("Cancella la cache"), this);
    clear->setObjectName(QStringLiteral("clearCache"));
    clear->setFixedSize(200, 60);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; %2 }"
                                        "QPushButton:focus { border: 2px solid %3; }")
                             .arg(greyLogo.name(), txtWhite18Bold.css(), blackText.name()));
    body()->addWidget(clear, 0, Qt::AlignHCenter);
    body()->addStretch();
    connect(clear, &QPushButton::clicked, this, [] { imageCache::clear(); });
    show(PackageInfo::unknown());
    // Read once the screen is up, so it shows "Unknown" for an instant like any slow reader.
    QTimer::singleShot(0, this, [this] { show(readPackageInfo()); });
}

// This overload hides QWidget::show() inside the class; it only fills the labels and does not make
// the screen visible.
void InfoAppScreen::show(const PackageInfo &info) {
    name_->setText(orNotSet(info.appName));
    version_->setText(orNotSet(info.version));
    build_->setText(orNotSet(info.buildNumber));
}

// An unknown title gives an empty string, whereas an empty package value reads "Not set".
QString InfoAppScreen::value(const QString &title) const {
    if (auto *l = findChild<QLabel *>(title)) return l->text();
    return {};
}
