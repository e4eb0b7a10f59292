// The shared cart (also the record of a past order).
#pragma once

#include "app_export.h"
#include "Models/destinationModel.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class APP_EXPORT Order : public QObject {
    Q_OBJECT
public:
    explicit Order(Destination destination = {}, QObject *parent = nullptr)
        : QObject(parent), destination(std::move(destination)) {}

    double total = 0;
    QString note;
    QString ragsoc;
    QString status;
    QString paymentType;
    std::int64_t codpaga = 0;
    std::int64_t destinazione = 0;
    std::int64_t conto = 0;
    std::int64_t tipobf = 0;
    QString id;
    std::optional<QDateTime> createdOn;
    std::optional<QDateTime> deliveryOn;
    Destination destination;

signals:
    // After every change made through the cart operations; screens that show the cart redraw.
    void changed();
};
