#include "Screens/5_Service/ViewPictureScreen.h"

#include "Platform/imageCache.h"
#include "Screens/5_Service/serviceReportForm.h"

#include <QDebug>
#include <QScrollArea>
#include <QVBoxLayout>

ViewPictureScreen::ViewPictureScreen(ServiceCsPtr call, QWidget *parent) : AppScreen(parent), call_(std::move(call)) {
    setObjectName(QStringLiteral("ViewPictureScreen"));
    setTitle(QStringLiteral("Allegati #") + QString::number(call_->codchia), {},
             serviceReport::statusColour(call_->status));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pictures"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(20);
    for (const QString &entry : call_->urlallegati) {
        const QUrl url = serivceModel::pictureUrl(entry);
        qInfo().noquote() << url.toString(QUrl::FullyEncoded);
        auto *picture = new NetworkImage(url, QSize(1200, 900), content);
        picture->setCropToFill(true);
        col->addWidget(picture, 0, Qt::AlignHCenter);
        pictures_.append(picture);
    }
    col->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);
}

void ViewPictureScreen::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    // Up to 1200 wide, never wider than the window: a picture is looked at, not scrolled across.
    const int side = std::clamp(width() - 60, 200, 1200);
    for (NetworkImage *picture : pictures_) picture->setFixedSize(side, side * 3 / 4);
}
