#include "Screens/5_Service/ViewPictureScreen.h"

#include "GlobalWidgets/appbars.h"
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
        // Fitted whole, never cropped: a portrait photo keeps its top and bottom.
        auto *picture = new NetworkImage(url, QSize(1200, 900), content);
        col->addWidget(picture, 0, Qt::AlignHCenter);
        pictures_.append(picture);
    }
    col->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The next pictures are fetched before they are scrolled to.
    new PicturesInSight(scroll);
    body()->addWidget(scroll, 1);
}

void ViewPictureScreen::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    // Up to 1200 wide and never wider than the window, nor taller than the room under the title
    // bar: each picture is seen whole at once, fitted inside its box.
    const int side = std::clamp(width() - 60, 200, 1200);
    const int room = std::max(150, height() - (appbar() ? appbar()->height() : 0) - 40);
    for (NetworkImage *picture : pictures_) picture->setFixedSize(side, std::min(side * 3 / 4, room));
}
