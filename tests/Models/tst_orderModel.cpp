// The shared cart, past orders and a new order's body; orders and destinations against the demo
// API.
#include "Models/orderModel.h"
#include "Models/anagraModel.h"
#include "Models/userModel.h"
#include "testsupport.h"

#include <cmath>
#include <limits>

#include <QDateTime>
#include <QSignalSpy>

using testsupport::await;

namespace {

// An empty name becomes "Articolo " plus the code, so product("A", 0, 2.5) is called "Articolo A".
// The shared pointer lets a test keep hold of the article and change its quantity after it has
// gone into a cart.
ProductPtr product(const QString &codart, std::int64_t quantita, double price, const QString &name = QString()) {
    auto p = std::make_shared<Product>();
    p->codart = codart;
    p->quantita = quantita;
    p->price = price;
    p->name = name.isEmpty() ? QStringLiteral("Articolo ") + codart : name;
    return p;
}

}  // namespace

// One demo server serves the whole run: initTestCase() starts it, init() resets it before each
// test function and each data row, and cleanupTestCase() ends it. A test scripts an answer, calls
// the model through await() and then looks at the recorded requests. Its request counts hold only
// if the reset has left that record empty.
class TestOrderModel : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;
    demoapi::DemoApi &api() { return server->api(); }
    void signInAs(const std::string &email) { server->signIn(email); }

private slots:
    void initTestCase() {
        // Fixed before the server starts and before a date is built, so that local dates such as
        // the delivery day do not depend on the time zone of the machine.
        qputenv("TZ", "Europe/Rome");
        server = std::make_unique<testsupport::DemoServer>();
    }
    void init() { server->reset(); }
    // This resets the unique_ptr and so destroys the server, unlike server->reset() in init(),
    // which keeps the server and clears its state for the next test.
    void cleanupTestCase() { server.reset(); }

    // --- cart operations -----------------------------------------------------------------

    void addingQuantities() {
        Order cart;
        QSignalSpy changed(&cart, &Order::changed);
        // A product with quantity 0 that is not in the cart is appended anyway.
        auto a = product("A", 0, 2.5);
        cart.addProductQuantity(a);
        QCOMPARE(cart.lineCount(), 1);
        QCOMPARE(cart.total, 0.0);
        // The cart's line is this same object, so the new quantity is already in the list. The
        // total is a stored value, and the next call brings it up to date: 4 x 2.5 = 10.
        a->quantita = 4;
        cart.addProductQuantity(a);
        QCOMPARE(cart.lineCount(), 1);
        QCOMPARE(cart.total, 10.0);
        // Another object with the same code replaces the line in its place.
        cart.addProductQuantity(product("B", 1, 1.0));
        auto a2 = product("A", 2, 2.5);
        cart.addProductQuantity(a2);
        QCOMPARE(cart.lineCount(), 2);
        // Comparing the pointers, not the codes, shows that the line now holds the new object.
        // Index 0 shows that it kept its position ahead of B.
        QCOMPARE(cart.productList->at(0).get(), a2.get());
        // 2 x 2.5 for A plus 1 x 1.0 for B.
        QCOMPARE(cart.total, 6.0);
        // Negative quantities count as not 0.
        auto b = product("B", -1, 1.0);
        cart.addProductQuantity(b);
        QCOMPARE(cart.lineCount(), 2);
        // The negative line stays in the list and lowers the total: 2 x 2.5 - 1 x 1.0 = 4.
        QCOMPARE(cart.total, 4.0);
        // Zero removes the line; an empty cart totals 0.
        a2->quantita = 0;
        cart.addProductQuantity(a2);
        b->quantita = 0;
        cart.addProductQuantity(b);
        QCOMPARE(cart.lineCount(), 0);
        QCOMPARE(cart.total, 0.0);
        // Seven calls to addProductQuantity() above, one signal for each, whether the call
        // appended, updated, replaced or removed a line.
        QCOMPARE(changed.count(), 7);
    }

    void totalTextHasTwoDecimals() {
        Order cart;
        cart.addProductQuantity(product("A", 3, 1.10));
        cart.addProductQuantity(product("B", 2, 2.25));
        // 3 x 1.10 + 2 x 2.25 is 7.8 on paper, but 1.10 has no exact binary form. The check makes
        // sure the case really has a rounding error for the two-decimal text to hide.
        QVERIFY(cart.total > 7.8);  // floating point, just above
        // The total leaves as JSON text, not as a number; get<std::string>() would throw on a
        // number.
        QCOMPARE(QString::fromStdString(cart.toJsonInsertOrder()["total"].get<std::string>()), QString("7.80"));
    }

    void duplicateSharesTheList() {
        Order past;
        // The lines are appended straight to the list, past addProductQuantity(), so past.total is
        // not brought up to date by them.
        past.productList->append(product("A", 2, 3.0));
        past.productList->append(product("B", 1, 5.5));
        past.productList->append(product("C", 4, 0.25));
        past.conto = 1001;
        past.codpaga = 3;
        past.tipobf = 2;
        past.note = "non copiata";
        Order cart;
        cart.note = "mia";
        QSignalSpy changed(&cart, &Order::changed);
        cart.duplicateOrder(past);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(cart.lineCount(), 3);
        // Worked out from the lines during the copy, since past.total was not set here: 2 x 3.0 +
        // 1 x 5.5 + 4 x 0.25 = 12.5.
        QCOMPARE(cart.total, 12.5);
        QCOMPARE(cart.conto, 1001);
        QCOMPARE(cart.codpaga, 3);
        QCOMPARE(cart.tipobf, 2);
        // The note is the one field checked here that stays the cart's own; account, payment code
        // and document type come from the past order.
        QCOMPARE(cart.note, QString("mia"));
        // Both orders point to the same article objects, so a quantity changed through the cart
        // shows in the past order too.
        cart.productList->at(0)->quantita = 9;
        QCOMPARE(past.productList->at(0)->quantita, 9);
        cart.addProductQuantity(product("D", 1, 1.0));
        // The list itself is shared as well, not only the articles in it: a fourth line added to
        // the cart makes the past order four lines long. A caller that needs the past order
        // unchanged must not edit a cart duplicated from it.
        QCOMPARE(past.lineCount(), 4);
    }

    void resetKeepsTheAccount() {
        Order cart;
        cart.addProductQuantity(product("A", 2, 3.0));
        cart.note = "citofono";
        cart.conto = 1001;
        cart.codpaga = 3;
        cart.tipobf = 1;
        cart.destinazione = 7;
        cart.ragsoc = "Bar Centrale Srl";
        cart.paymentType = "DEFAULT";
        cart.destination.codiceDestinazione = 7;
        // A second handle on the list, taken before the reset, so the test can still look at the
        // old list once the cart has let go of it. This matters because a duplicated cart shares
        // its list with a past order, which a reset must leave as it was.
        const auto oldList = cart.productList;
        QSignalSpy changed(&cart, &Order::changed);
        cart.resetOrder();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(cart.lineCount(), 0);
        QCOMPARE(oldList->size(), 1);  // a new list, not the old one emptied
        QCOMPARE(cart.total, 0.0);
        QCOMPARE(cart.note, QString());
        // The destination number goes back to 0 while the destination record checked below keeps
        // its code 7, so after a reset the two no longer agree. Code that reads one must not
        // assume it matches the other.
        QCOMPARE(cart.destinazione, 0);
        QCOMPARE(cart.conto, 1001);
        QCOMPARE(cart.codpaga, 3);
        QCOMPARE(cart.tipobf, 1);
        QCOMPARE(cart.ragsoc, QString("Bar Centrale Srl"));
        QCOMPARE(cart.paymentType, QString("DEFAULT"));
        QCOMPARE(cart.destination.codiceDestinazione, 7);
    }

    // --- records -------------------------------------------------------------------------

    void newOrderBody_data() {
        // Both rows expect the same body except for the last key. The total is 3 x 12.0 + 2 x
        // 18.75 = 73.50, written as text, while the line prices stay JSON numbers.
        QTest::addColumn<bool>("withDate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("delivery date")
            << true
            << R"({"product_list":[{"codart":"DET0012","descrizione":"Sgrassatore","prezzo":12.0,"quantita":3},)"
               R"({"codart":"CAF0001","descrizione":"Caffè in grani","prezzo":18.75,"quantita":2}],"total":"73.50",)"
               R"("destinazione":7,"codpaga":3,"tipobf":1,"note":"Consegna dopo le 10","payment_type":"DEFAULT",)"
               R"("conto":1001,"ragsoc":"Bar Centrale Srl","datacons":"2024-05-03 00:00:00.000"})";
        // Without a date the key is still sent, and its value is the four-letter text "null" in
        // quotes, not a JSON null.
        QTest::newRow("no delivery date")
            << false
            << R"({"product_list":[{"codart":"DET0012","descrizione":"Sgrassatore","prezzo":12.0,"quantita":3},)"
               R"({"codart":"CAF0001","descrizione":"Caffè in grani","prezzo":18.75,"quantita":2}],"total":"73.50",)"
               R"("destinazione":7,"codpaga":3,"tipobf":1,"note":"Consegna dopo le 10","payment_type":"DEFAULT",)"
               R"("conto":1001,"ragsoc":"Bar Centrale Srl","datacons":"null"})";
    }
    // The whole dumped text is compared, so the order of the keys, the missing blanks and the way
    // 12.0 is written are all part of what is checked. Moving a key in toJsonInsertOrder() fails
    // this test even though the JSON would mean the same.
    void newOrderBody() {
        QFETCH(bool, withDate);
        QFETCH(QString, expected);
        Order cart;
        cart.addProductQuantity(product("DET0012", 3, 12.0, "Sgrassatore"));
        cart.addProductQuantity(product("CAF0001", 2, 18.75, QString::fromUtf8("Caffè in grani")));
        cart.destinazione = 7;
        cart.codpaga = 3;
        cart.tipobf = 1;
        cart.note = "Consegna dopo le 10";
        cart.paymentType = "DEFAULT";
        cart.conto = 1001;
        cart.ragsoc = "Bar Centrale Srl";
        // Otherwise deliveryOn stays as a new order leaves it, which is what the second row needs.
        if (withDate) cart.deliveryOn = values::DateTime::local(2024, 5, 3);
        QCOMPARE(QString::fromStdString(cart.toJsonInsertOrder().dump()), expected);
    }

    void pastOrderReader_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("lines");
        // One readable line shared by several rows, so that in the failing rows which use it only
        // the field named by the row is at fault. Quantity and price are texts.
        const QByteArray righe = R"("righe":[{"codart":"A","descrizione":"x","quantita":"2.7","listino":"1.5"}])";
        // An order without lines comes back as an empty order: its number 15 is present in the
        // JSON, yet the id stays empty.
        QTest::newRow("no lines: empty order") << QByteArray(R"({"numord":15})") << true << "" << 0;
        // The unreadable total "x" raises no error here, because with null lines the other fields
        // are not decoded.
        QTest::newRow("null lines: empty order") << QByteArray(R"({"righe":null,"totdoc":"x"})") << true << "" << 0;
        // The id joins year, series and number with "#", giving 2024#A#15. The row also mixes a
        // plain date with a date and time, and both must be read.
        QTest::newRow("full")
            << QByteArray(R"({"annoord":2024,"serieord":"A","numord":15,"totdoc":"125.5","conto":null,"evaso":"Evaso",)"
                          R"("codice_destinazione":null,"dataord":"2024-05-02","datacons":"2024-05-03T00:00:00",)" +
                          righe + "}")
            << true << "2024#A#15" << 1;
        // A decimal comma refuses the whole order here, whereas a catalogue price that is not a
        // number reads as 0.
        QTest::newRow("total not a number")
            << QByteArray(R"({"annoord":2024,"serieord":"A","numord":15,"totdoc":"12,5","evaso":"",)"
                          R"("dataord":"2024-05-02","datacons":"2024-05-03",)" +
                          righe + "}")
            << false << "" << 0;
        QTest::newRow("bad date") << QByteArray(R"({"annoord":2024,"serieord":"A","numord":15,"totdoc":"1","evaso":"",)"
                                                R"("dataord":"02/05/2024","datacons":"2024-05-03",)" +
                                                righe + "}")
                                  << false << "" << 0;
        // The largest double is about 1.8e308, so 1e400 is a well-formed number that cannot be
        // held. It counts as a decoding error rather than becoming infinity.
        QTest::newRow("total too large to hold")
            << QByteArray(R"({"annoord":2024,"serieord":"A","numord":15,"totdoc":"1e400","evaso":"",)"
                          R"("dataord":"2024-05-02","datacons":"2024-05-03",)" +
                          righe + "}")
            << false << "" << 0;
        QTest::newRow("line price too large to hold")
            << QByteArray(
                   R"({"annoord":2024,"serieord":"A","numord":15,"totdoc":"1","evaso":"",)"
                   R"("dataord":"2024-05-02","datacons":"2024-05-03","righe":[{"codart":"A","descrizione":"x","quantita":"1","listino":"-1e400"}]})")
            << false << "" << 0;
        QTest::newRow("line quantity not a number")
            << QByteArray(
                   R"({"annoord":2024,"serieord":"A","numord":15,"totdoc":"1","evaso":"",)"
                   R"("dataord":"2024-05-02","datacons":"2024-05-03","righe":[{"codart":"A","descrizione":"x","quantita":"due","listino":"1"}]})")
            << false << "" << 0;
    }
    void pastOrderReader() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QString, id);
        QFETCH(int, lines);
        // An unreadable order gives no partial result: the reader throws, so there is nothing
        // further to compare.
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, Order::fromJson(nlohmann::json::parse(json.toStdString())));
            return;
        }
        const OrderPtr o = Order::fromJson(nlohmann::json::parse(json.toStdString()));
        QCOMPARE(o->id, id);
        QCOMPARE(o->lineCount(), lines);
        if (lines) {
            QCOMPARE(o->productList->at(0)->quantita, 2);  // 2.7 truncated toward zero
            // Taken from totdoc and not worked out from the lines, which would give 2 x 1.5 = 3.
            QCOMPARE(o->total, 125.5);
            // A null account reads as 0 and is not an error.
            QCOMPARE(o->conto, 0);
            QCOMPARE(o->createdOn->day(), 2);
            QCOMPARE(o->deliveryOn->day(), 3);
        }
    }

    // A line's quantity text is truncated to an integer; what no integer can hold is a decoding
    // error, never a cast of a value out of range.
    void lineQuantities_data() {
        QTest::addColumn<QString>("quantita");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("2.7") << "2.7" << true << qint64(2);
        // Truncation goes toward zero, so the result is -2; rounding down would give -3.
        QTest::newRow("-2.7") << "-2.7" << true << qint64(-2);
        // This is 2^63 - 1024, the largest double below 2^63, since doubles of that size lie 1024
        // apart.
        QTest::newRow("largest that fits") << "9223372036854774784" << true << qint64(9223372036854774784LL);
        // The range is not symmetric: -2^63 fits a signed 64-bit integer exactly, while +2^63 in a
        // later row is already one too many.
        QTest::newRow("smallest") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
        QTest::newRow("NaN") << "NaN" << false << qint64(0);
        QTest::newRow("Infinity") << "Infinity" << false << qint64(0);
        QTest::newRow("-Infinity") << "-Infinity" << false << qint64(0);
        QTest::newRow("1e19") << "1e19" << false << qint64(0);
        QTest::newRow("2^63") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("-1e19") << "-1e19" << false << qint64(0);
    }
    void lineQuantities() {
        QFETCH(QString, quantita);
        QFETCH(bool, readable);
        QFETCH(qint64, expected);
        const nlohmann::json line{
            {"codart", "A"}, {"descrizione", "x"}, {"quantita", quantita.toStdString()}, {"listino", "1"}};
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, Product::fromJsonOrder(line));
            return;
        }
        // The cast gives both sides the same type, as QCOMPARE wants; std::int64_t and qint64 can
        // be different types of the same width.
        QCOMPARE(qint64(Product::fromJsonOrder(line).quantita), expected);
    }

    // --- requests ------------------------------------------------------------------------

    void destinationsPlaceholder_data() {
        // A status of 0 means that nothing is scripted.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::newRow("no session") << false << 0;
        QTest::newRow("server error") << true << 500;
    }
    void destinationsPlaceholder() {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        if (signedIn) signInAs("cliente@fieldora.demo");
        if (status) api().script("GET", "/app/anagrafica", {.status = status, .body = "{}"});
        const QList<Destination> list = await(destinationModel::fetchDestinations(1001));
        // The failure value is not an empty list but a single built-in destination with code 0, so
        // a caller that shows the list has an entry even when the server could not be asked.
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].descrizione, QString("Sede principale"));
        QCOMPARE(list[0].telefono, QString("111 222 333"));
        QCOMPARE(list[0].codiceDestinazione, 0);
        // Without a session nothing is sent. With one, exactly one request is recorded, so signing
        // in does not itself add to the count.
        QCOMPARE(api().requests().size(), size_t(signedIn ? 1 : 0));
    }

    void destinationsOfACustomer() {
        signInAs("cliente@fieldora.demo");
        const QList<Destination> list = await(destinationModel::fetchDestinations(1001));
        const auto rec = api().requestsTo("GET", "/app/anagrafica");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].target, std::string("/app/anagrafica?conto=1001"));
        // The header is sent as this literal text, quotes and semicolon included. It is odd as a
        // content type, but it is what the test holds the request to.
        QCOMPARE(rec[0].header("content-type").value_or(""),
                 std::string("'Accept': 'application/json; charset=UTF-8';"));
        // Asked only after rec was copied, so whatever this call sends cannot disturb the count of
        // one above.
        const Anagra own = await(anagraModel::fetchAnagra());
        QCOMPARE(list.size(), own.destinazioni.size());
    }

    void insertOrderOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("error");
        // Only status 201 yields the order number, and it must be a JSON text under "order". A 201
        // that breaks this rule throws, while a readable answer with another status gives the
        // empty string.
        QTest::newRow("created") << 201 << QByteArray(R"({"order":"1250"})") << "1250" << false;
        QTest::newRow("200 is not created") << 200 << QByteArray(R"({"order":"1250"})") << "" << false;
        QTest::newRow("refused") << 400 << QByteArray(R"({"error":"x"})") << "" << false;
        QTest::newRow("created without number") << 201 << QByteArray(R"({"id":1250})") << "" << true;
        QTest::newRow("number not text") << 201 << QByteArray(R"({"order":1250})") << "" << true;
        // The body is decoded whatever the status: HTML throws even with a 500, while the 400
        // above, having readable JSON, just gives an empty result.
        QTest::newRow("not json") << 500 << QByteArray("<html>") << "" << true;
    }
    void insertOrderOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QFETCH(bool, error);
        signInAs("cliente@fieldora.demo");
        api().script("POST", "/app/ordini/", {.status = status, .body = body.toStdString()});
        Order cart;
        cart.addProductQuantity(product("A", 1, 1.0));
        // insertOrder() runs once in either branch, which is why one recorded request is expected
        // below for failures too.
        if (error) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, await(orderModel::insertOrder(cart)));
        } else {
            QCOMPARE(await(orderModel::insertOrder(cart)), result);
        }
        const auto rec = api().requestsTo("POST", "/app/ordini/");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].header("content-type").value_or(""), std::string("application/json; charset=utf-8"));
        // The cart is dumped again after the call, so a match also shows that sending it left the
        // contents of the body unchanged.
        QCOMPARE(QString::fromStdString(rec[0].body), QString::fromStdString(cart.toJsonInsertOrder().dump()));
    }

    // A list price the server writes as a number no double holds reads as 0, as any price that is
    // not a number does, on the whole road from the catalogue to the order that goes out: never
    // shown as infinity, never sent as null or "Infinity".
    void hostileListPricesReachTheOrderAsZero_data() {
        QTest::addColumn<QString>("listino");
        // The last two texts are valid numbers that parse to negative zero; they are here for the
        // sign checks further down.
        for (const char *text : {"1e400", "-1e400", "NaN", "Infinity", "-Infinity", "nan", "inf", "-0.0", "-0"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void hostileListPricesReachTheOrderAsZero() {
        QFETCH(QString, listino);
        signInAs("cliente@fieldora.demo");
        nlohmann::ordered_json entry = {{"codart", "DET0012"}, {"descrizione", "Sgrassatore"},
                                        {"esistenza", listino.toStdString()}, {"listino", listino.toStdString()},
                                        {"sds", ""}, {"tds", ""}, {"moca", ""}, {"codcla", "DET"},
                                        {"desccla", "Detergenti"}};
        api().script("GET", "/app/articoli",
                     {.status = 200,
                      .headers = {{"Content-Type", "application/json"}},
                      .body = nlohmann::ordered_json::array({entry}).dump()});
        const ProductList list = await(productModel::fetchProducts());
        QCOMPARE(list.size(), 1);
        const ProductPtr p = list.front();
        QCOMPARE(p->price, 0.0);
        // Needed besides the comparison because -0.0 == 0.0 is true: only the sign bit tells them
        // apart, and a negative zero could show up as "-0.00".
        QVERIFY(!std::signbit(p->price));
        QCOMPARE(p->esistenza, 0.0);
        QVERIFY(!std::signbit(p->esistenza));

        Order cart;
        p->quantita = 3;
        // The very object read from the catalogue goes into the cart, so its price reaches the
        // order without being typed in again by the test.
        cart.addProductQuantity(p);
        QCOMPARE(values::euroCurrency(cart.total), QStringLiteral("€0.00"));
        api().script("POST", "/app/ordini/", {.status = 201, .body = R"({"order":"1250"})"});
        QCOMPARE(await(orderModel::insertOrder(cart)), QString("1250"));
        const auto rec = api().requestsTo("POST", "/app/ordini/");
        QCOMPARE(rec.size(), size_t(1));
        const nlohmann::json sent = nlohmann::json::parse(rec[0].body);
        // nlohmann writes a non-finite double as null, so a price that slipped through as infinity
        // would fail here. The message prints the body that was sent.
        QVERIFY2(sent["product_list"][0]["prezzo"].is_number_float(), rec[0].body.c_str());
        QCOMPARE(sent["product_list"][0]["prezzo"].get<double>(), 0.0);
        QCOMPARE(sent["total"].get<std::string>(), std::string("0.00"));
    }

    // An article's name goes back to the server in the order: it is kept whole, however long,
    // while the texts the catalogue only shows are bounded as they are read.
    void longNameGoesBackWholeInTheOrder() {
        signInAs("cliente@fieldora.demo");
        const std::string huge(5 * 1024 * 1024, 'N');
        nlohmann::ordered_json entry = {{"codart", "DET0012"}, {"descrizione", huge}, {"descrizione_estesa", huge},
                                        {"esistenza", "1"}, {"listino", "2.5"}, {"sds", ""}, {"tds", ""},
                                        {"moca", ""}, {"codcla", "DET"}, {"desccla", huge}};
        api().script("GET", "/app/articoli",
                     {.status = 200,
                      .headers = {{"Content-Type", "application/json"}},
                      .body = nlohmann::ordered_json::array({entry}).dump()});
        const ProductList list = await(productModel::fetchProducts());
        QCOMPARE(list.size(), 1);
        const ProductPtr p = list.front();
        // The name is plain ASCII, so its length in UTF-16 units equals its length in bytes.
        QCOMPARE(p->name.size(), qsizetype(huge.size()));
        for (const QString &shown : {p->description, p->category.name}) {
            // The limit includes the ellipsis: the text is cut to leave room for the final U+2026,
            // and the size comes out at exactly kShownTextLimit.
            QCOMPARE(shown.size(), values::kShownTextLimit);
            QVERIFY(shown.endsWith(QChar(0x2026)));
        }
        Order cart;
        p->quantita = 1;
        cart.addProductQuantity(p);
        api().script("POST", "/app/ordini/", {.status = 201, .body = R"({"order":"1250"})"});
        QCOMPARE(await(orderModel::insertOrder(cart)), QString("1250"));
        const auto rec = api().requestsTo("POST", "/app/ordini/");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(nlohmann::json::parse(rec[0].body)["product_list"][0]["descrizione"].get<std::string>(), huge);
    }

    // Finite prices can still multiply or add up past what a double holds: such an order has no
    // amount the server can read, and nothing is sent; the caller gets the failure value.
    void orderWithoutAFiniteAmountIsNotSent_data() {
        // 1e308 x 10 and -1.7e308 x 2 both pass the largest double, about 1.8e308, although each
        // price is finite by itself. The other two rows put a non-finite price straight into the
        // article.
        QTest::addColumn<double>("price");
        QTest::addColumn<qint64>("quantita");
        QTest::newRow("line total overflows") << 1e308 << qint64(10);
        QTest::newRow("negative overflow") << -1.7e308 << qint64(2);
        QTest::newRow("price set out of range") << std::numeric_limits<double>::infinity() << qint64(1);
        QTest::newRow("price not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(1);
    }
    void orderWithoutAFiniteAmountIsNotSent() {
        QFETCH(double, price);
        QFETCH(qint64, quantita);
        signInAs("cliente@fieldora.demo");
        // A success is scripted on purpose: if the order went out, the result would be "1250", so
        // the empty result cannot come from a refusal by the server.
        api().script("POST", "/app/ordini/", {.status = 201, .body = R"({"order":"1250"})"});
        Order cart;
        // An ordinary line comes first, to show that one line without a finite amount holds back
        // the whole order.
        cart.addProductQuantity(product("A", 1, 1.0));
        cart.addProductQuantity(product("B", quantita, price));
        QCOMPARE(await(orderModel::insertOrder(cart)), QString());
        QCOMPARE(api().requestsTo("POST", "/app/ordini/").size(), size_t(0));
    }

    // Unlike the fetch functions, which send nothing without a session, insertOrder() still makes
    // its request, and an empty cart does not stop it either. The header then carries the word
    // Bearer with no token after it.
    void insertOrderWithoutSessionIsStillSent() {
        Order cart;
        QCOMPARE(await(orderModel::insertOrder(cart)), QString());
        const auto rec = api().requestsTo("POST", "/app/ordini/");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].header("authorization").value_or("<none>"), std::string("Bearer"));
    }

    void ordersFailureValues() {
        QVERIFY(await(orderModel::fetchOrders("1001")).isEmpty());
        QCOMPARE(api().requests().size(), size_t(0));
        signInAs("cliente@fieldora.demo");
        // The body is a readable empty list, so this row shows that a 500 gives the empty value
        // without an error.
        api().script("GET", "/app/ordini", {.status = 500, .body = "[]"});
        QVERIFY(await(orderModel::fetchOrders("1001")).isEmpty());
        // With status 200 the content counts: a line that has only its code makes the whole fetch
        // throw instead of being skipped.
        api().script("GET", "/app/ordini", {.status = 200, .body = R"([{"righe":[{"codart":"A"}]}])"});
        QVERIFY_THROWS_EXCEPTION(DecodeError, await(orderModel::fetchOrders("1001")));
    }
};

// Runs the tests under a QCoreApplication, so there is an event loop to wait in but no display is
// needed.
QTEST_GUILESS_MAIN(TestOrderModel)
#include "tst_orderModel.moc"
