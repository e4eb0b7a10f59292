// Catalogue articles and categories against the demo API: what each request sends, what it gives
// back when it cannot ask or is refused, how the legacy catalogue data reads, and the picture
// addresses.
#include "Models/anagraModel.h"
#include "Models/categoryModel.h"
#include "Models/productModel.h"
#include "Models/userModel.h"
#include "Services/apiClient.h"
#include "testsupport.h"

#include <QDateTime>

#include <tuple>

using testsupport::await;

namespace {

// Expected as the value of the Content-Type header, even though the text itself speaks of Accept.
// Requests that do not send it must have no such header at all, as requestTargetsAndHeaders()
// checks.
const std::string kSetC = "'Accept': 'application/json; charset=UTF-8';";

// A complete article that decodes without error, from which tests erase or replace one key at a
// time. Stock and price are texts, as the catalogue reader requires, and the category is DET
// whatever code is passed in.
nlohmann::ordered_json entry(const std::string &codart) {
    return {{"codart", codart},
            {"descrizione", "Articolo " + codart},
            {"descrizione_estesa", "Esteso"},
            {"immagine", "img/" + codart + ".jpg"},
            {"esistenza", "12.5"},
            {"listino", "3.90"},
            {"sds", ""},
            {"tds", ""},
            {"moca", ""},
            {"bloccato", false},
            {"codcla", "DET"},
            {"desccla", "Detergenti"}};
}

std::string arrayOf(std::initializer_list<nlohmann::ordered_json> items) {
    // Started as an explicit array because a default JSON value is null: an empty list would
    // otherwise dump as "null" instead of "[]".
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto &i : items) a.push_back(i);
    return a.dump();
}

// The outcome of one request function, reduced to what the tests compare: the article codes (or
// category codes) it returned, in order.
QStringList codesOf(const ProductList &list) {
    QStringList out;
    for (const ProductPtr &p : list) out << p->codart;
    return out;
}

// Turns the name in a data row into a call, so one test body can cover functions with different
// arguments and result types. The functions are reduced to a list of codes, in which an empty list
// stands for the failure value.
QStringList run(const QString &which) {
    using namespace productModel;
    if (which == "fetchProducts") return codesOf(await(fetchProducts()));
    if (which == "fetchProductsByCategory") {
        Category c;
        c.id = QStringLiteral("DET");
        c.name = QStringLiteral("Detergenti");
        return codesOf(await(fetchProductsByCategory(c)));
    }
    if (which == "fetchProductsMostSold") return codesOf(await(fetchProductsMostSold()));
    if (which == "fetchProductsPromo") return codesOf(await(fetchProductsPromo()));
    if (which == "fetchRecurringProducts") return codesOf(await(fetchRecurringProducts()));
    // The account is passed in here, whereas fetchRecurringProducts() above takes no argument and
    // works from the stored customer.
    if (which == "fetchProductsByDocs") return codesOf(await(fetchProductsByDocs(QStringLiteral("1001"))));
    if (which == "fetchProductByBarcode") {
        const Product p = await(fetchProductByBarcode(QStringLiteral("8033241012343")));
        // The empty product is the failure value; anything else counts as one found article.
        return p == Product{} ? QStringList{} : QStringList{p.codart};
    }
    if (which == "fetchCategories") {
        QStringList out;
        for (const Category &c : await(categoryModel::fetchCategories())) out << c.id;
        return out;
    }
    // Ends the process on a name that is not handled above. Returning an empty list instead would
    // let a mistyped name pass in failureValues(), which expects empty lists.
    qFatal("unknown request %s", qPrintable(which));
}

// The names must match the ones run() handles. A new request function needs a branch there and an
// entry here, or failureValues() will not cover it.
const QStringList kRequests = {"fetchProducts",         "fetchProductsByCategory", "fetchProductsMostSold",
                               "fetchProductsPromo",    "fetchRecurringProducts",  "fetchProductsByDocs",
                               "fetchProductByBarcode", "fetchCategories"};

}  // namespace

// Most tests follow the same path: sign in, script an answer if the demo's own will not do, call
// one request function, then compare the result and the recorded requests. The server is shared
// and reset by init() before each test function and data row. The configuration is shared too, so
// a test that changes it puts it back itself.
class TestProductModel : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;
    demoapi::DemoApi &api() { return server->api(); }

    void signIn() { server->signIn("cliente@fieldora.demo"); }
    // A QVERIFY that fails here leaves only this helper: the calling test is marked as failed but
    // goes on running.
    void storeCustomer(std::int64_t conto) {
        Anagra a;
        a.conto = conto;
        a.ragSoc = QStringLiteral("Bar Centrale Srl");
        QVERIFY(await(anagraModel::saveAnagraPrefs(a)));
    }
    // The raw catalogue exactly as the server sends it, read without the code under test.
    nlohmann::json rawCatalogue() {
        // The same address and query that fetchProducts() sends, put together by hand so that the
        // comparison does not lean on the function being tested.
        api::Request r{.method = "GET",
                       .path = QStringLiteral("app/articoli"),
                       .query = {{QStringLiteral("restaurant_pk"), {QString()}}},
                       .headers = api::Headers::A,
                       .accessToken = QString()};
        // The token belongs to the current session, so signIn() must have run before this helper
        // is called.
        const Token t = await(userModel::refreshToken());
        r.accessToken = t.access;
        const api::Response resp = await(api::send(r));
        // A general JSON parser keeps the odd values as they were sent, such as nulls, missing
        // keys and texts that are not numbers. The tests need to see these to judge what the
        // catalogue reader made of them.
        return nlohmann::json::parse(resp.body.toStdString());
    }
    QString apiHost() const { return config().apiHost; }

private slots:

    // An article that repeats a key is refused alike by the barcode look-up and the catalogue:
    // neither picks one of the two values.
    void repeatedKeyReadsAlike() {
        // The code appears as both "A" and "B", and the rest of the article is complete, so the
        // repeated key is the only reason to refuse it. The bytes go straight to the two parsers,
        // without a request.
        const QByteArray body = R"([{"codart":"A","codart":"B","descrizione":"x","esistenza":"1","listino":"1",)"
                                R"("sds":"","tds":"","moca":"","codcla":"C","desccla":"c"}])";
        QVERIFY_THROWS_EXCEPTION(DecodeError, productModel::parseBarcodeAnswer(body));
        QVERIFY_THROWS_EXCEPTION(DecodeError, productModel::parseProducts(body));
        // No article is not an error: an empty list and an empty body both give the empty product.
        QCOMPARE(productModel::parseBarcodeAnswer("[]"), Product{});
        QCOMPARE(productModel::parseBarcodeAnswer(""), Product{});
    }
    void initTestCase() {
        server = std::make_unique<testsupport::DemoServer>();
        // Changed after the server is created because the picture port is only known from then on.
        // Copying the present configuration first keeps its other settings, such as the API host.
        Config c = config();
        c.imageHost = QStringLiteral("127.0.0.1:%1").arg(api().imagePort());
        setConfig(c);
    }
    void init() { server->reset(); }
    void cleanupTestCase() { server.reset(); }

    // --- what each request sends ------------------------------------------------------------

    void requestTargetsAndHeaders_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("setC");
        // The parameter has no value, yet its name and the equals sign are still sent.
        QTest::newRow("whole catalogue") << "fetchProducts"
                                         << "/app/articoli?restaurant_pk=" << true;
        QTest::newRow("one category") << "fetchProductsByCategory"
                                      << "/app/articoli?categoria=DET" << false;
        QTest::newRow("best sellers") << "fetchProductsMostSold"
                                      << "/app/articoli?top_sold=top_sold" << true;
        QTest::newRow("promoted") << "fetchProductsPromo"
                                  << "/app/articoli?promo=promo" << true;
        // The account 1001 in the query comes from the customer stored by the test, not from an
        // argument.
        QTest::newRow("recurring") << "fetchRecurringProducts"
                                   << "/app/articoli?conto=1001&type=ricorrenti" << true;
        QTest::newRow("with documents") << "fetchProductsByDocs"
                                        << "/app/articoli?conto=1001&documenti=documenti" << true;
        QTest::newRow("barcode") << "fetchProductByBarcode"
                                 << "/app/articoli?barcode=8033241012343" << false;
        QTest::newRow("categories") << "fetchCategories"
                                    << "/app/categorie" << false;
    }
    void requestTargetsAndHeaders() {
        QFETCH(QString, which);
        QFETCH(QString, target);
        QFETCH(bool, setC);
        signIn();
        // Needed by the recurring articles; the other rows run with the customer stored as well.
        storeCustomer(1001);
        const Token session = await(userModel::refreshToken());
        // Cleared last of the preparations, so that the single request counted below is the one
        // made by run() and not one left over from the sign-in or the token.
        api().clearRequests();
        // The demo answers a wrong query with 400, so real content also proves the query was right.
        const QStringList got = run(which);
        QVERIFY(!got.isEmpty());
        if (which == "fetchProductsByCategory")
            for (const QString &code : got) QVERIFY2(code.startsWith("DET"), qPrintable(code));
        // The barcode look-up must find exactly this article; the other requests only have to
        // bring something back.
        if (which == "fetchProductByBarcode") QCOMPARE(got, QStringList{"DET0001"});
        const auto rec = api().requests();
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].method, std::string("GET"));
        QCOMPARE(QString::fromStdString(rec[0].target), target);
        // The token was read before the call, so the request has to carry that same session's
        // token unchanged.
        QCOMPARE(rec[0].header("authorization").value_or(""), "Bearer " + session.access.toStdString());
        // The two groups are checked in opposite ways: one needs the exact header text, the other
        // needs the header to be absent, and prints the value it found if there is one.
        if (setC)
            QCOMPARE(rec[0].header("content-type").value_or(""), kSetC);
        else
            QVERIFY2(!rec[0].header("content-type"), rec[0].header("content-type").value_or("").c_str());
    }

    void failureValues_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("signedIn");
        // Each name is paired with both kinds of failure, so the eight requests make sixteen rows.
        for (const QString &which : kRequests) {
            QTest::addRow("%s without session", qPrintable(which)) << which << false;
            QTest::addRow("%s status 500", qPrintable(which)) << which << true;
        }
    }
    void failureValues() {
        QFETCH(QString, which);
        QFETCH(bool, signedIn);
        // Stored in both cases, so the recurring request cannot come back empty merely because
        // there is no customer.
        storeCustomer(1001);
        if (signedIn) {
            signIn();
            // Bodies that would decode: only the status may make the result empty.
            const std::string products = arrayOf({entry("DET0001")});
            const std::string categories =
                R"([{"codcat":"DET","position":1,"descrizione":"Detergenti","image_url":null,"active":true,"totale_articoli":3}])";
            // Both addresses are scripted because the row may name an article request or the
            // category request; only one of them is called.
            api().script("GET", "/app/articoli", {.status = 500, .body = products});
            api().script("GET", "/app/categorie", {.status = 500, .body = categories});
        }
        // An empty list of codes also covers the barcode look-up, whose empty product run() turns
        // into an empty list.
        QCOMPARE(run(which), QStringList());
        const auto sent = api().requests().size();
        // With no session nothing at all goes out.
        QCOMPARE(sent, size_t(signedIn ? 1 : 0));
    }

    void recurringNeedsAStoredCustomer_data() {
        // Only an account above 0 can be asked about. With nothing stored, 0 or -4 the function
        // gives an empty list and leaves the article address alone.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("conto");
        QTest::newRow("nothing stored") << false << qint64(0);
        QTest::newRow("account 0") << true << qint64(0);
        QTest::newRow("negative account") << true << qint64(-4);
    }
    void recurringNeedsAStoredCustomer() {
        QFETCH(bool, stored);
        QFETCH(qint64, conto);
        signIn();
        if (stored) storeCustomer(conto);
        QVERIFY(await(productModel::fetchRecurringProducts()).isEmpty());
        // Only requests to the article address are counted, so the test does not depend on what
        // signing in or storing the customer may send.
        QVERIFY(api().requestsTo("GET", "/app/articoli").empty());
    }

    // --- the demo catalogue, legacy oddities included ----------------------------------------

    void demoCatalogueReadWhole() {
        signIn();
        const nlohmann::json raw = rawCatalogue();
        const ProductList list = await(productModel::fetchProducts());
        // Compared with the raw answer first, then with a fixed number, so a changed demo
        // catalogue can be told apart from entries lost while reading.
        QCOMPARE(list.size(), qsizetype(raw.size()));
        QCOMPARE(list.size(), 604);
        QHash<QString, ProductPtr> byCode;
        // Position i must be the same article in both lists; this holds only as long as the reader
        // neither drops nor sorts entries.
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Product &p = *list[i];
            const nlohmann::json &e = raw[std::size_t(i)];
            // The server's order, every entry kept.
            QCOMPARE(p.codart, QString::fromStdString(e["codart"].get<std::string>()));
            // The server's stock is a separate field: quantita is the amount put in the cart and
            // starts at 0 for an article just read.
            QCOMPARE(p.quantita, 0);
            QCOMPARE(p.imageUrl,
                     e["immagine"].is_null() ? QString() : QString::fromStdString(e["immagine"].get<std::string>()));
            // A number text with a point is read as such; any other text reads as 0.
            bool ok = false;
            const double stock = QString::fromStdString(e["esistenza"].get<std::string>()).toDouble(&ok);
            QCOMPARE(p.esistenza, ok ? stock : 0.0);
            const double price = QString::fromStdString(e["listino"].get<std::string>()).toDouble(&ok);
            QCOMPARE(p.price, ok ? price : 0.0);
            // The three document kinds follow one rule and differ only in the value of tipo in the
            // link.
            for (const auto &[file, link, kind] :
                 {std::tuple{p.sds, p.sdsUrl, "SDS"}, std::tuple{p.tds, p.tdsUrl, "TDS"},
                  std::tuple{p.moca, p.mocaUrl, "MOCA"}}) {
                // An article without a document must have no link at all. Where there is one, both
                // sides are compared decoded here; the exact encoding is checked further down for
                // DET0013.
                if (file.isEmpty())
                    QCOMPARE(link, QString());
                else
                    QCOMPARE(QUrl(link).toString(QUrl::FullyDecoded),
                             "https://" + apiHost() + "/app/download/?tipo=" + kind + "&file=" + file);
            }
            byCode.insert(p.codart, list[i]);
        }
        // Decimal comma: stock 0, entry still there.
        QVERIFY(byCode.contains("DET0023"));
        QCOMPARE(byCode["DET0023"]->esistenza, 0.0);
        QVERIFY(!byCode["DET0023"]->name.isEmpty());
        // Letters as price.
        QCOMPARE(byCode["SGR0013"]->price, 0.0);
        QCOMPARE(byCode["SAC0024"]->price, 0.0);
        // Blocked: null and missing read as not blocked; some articles are blocked.
        QVERIFY(raw[std::size_t(list.indexOf(byCode["DET0023"]))]["bloccato"].is_null());
        // The index of the article in the list also finds its raw entry, because the order was
        // shown to be the same above. Checking the raw data first makes sure the demo still
        // contains the missing key this case relies on.
        QVERIFY(!raw[std::size_t(list.indexOf(byCode["DET0031"]))].contains("bloccato"));
        QCOMPARE(byCode["DET0023"]->bloccato, false);
        QCOMPARE(byCode["DET0031"]->bloccato, false);
        QCOMPARE(byCode["DET0040"]->bloccato, true);
        // A document name with blanks goes into the link encoded, so the address stays whole.
        QCOMPARE(byCode["DET0013"]->sds, QString("SDS DET0013 rev2.pdf"));
        QCOMPARE(byCode["DET0013"]->sdsUrl,
                 "https://" + apiHost() + "/app/download/?tipo=SDS&file=SDS%20DET0013%20rev2.pdf");
        QCOMPARE(byCode["DET0012"]->sdsUrl, "https://" + apiHost() + "/app/download/?tipo=SDS&file=SDS_DET0012.pdf");
        // The catalogue has articles without any document, and without a picture.
        QVERIFY(std::any_of(list.begin(), list.end(),
                            [](const ProductPtr &p) { return p->sds.isEmpty() && p->sdsUrl.isEmpty(); }));
        // A null picture in the answer reads as an empty text.
        QVERIFY(byCode["DET0012"]->imageUrl.isEmpty());
        QCOMPARE(byCode["DET0012"]->category.id, QString("DET"));
        QVERIFY(!byCode["DET0012"]->category.name.isEmpty());
    }

    // --- scripted answers -------------------------------------------------------------------

    void scriptedLists_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QStringList>("codes");
        // Removes one key from the second article and leaves the first one whole. When such a list
        // is refused, it shows that one bad entry fails the whole catalogue and that the good one
        // is not returned alone.
        auto without = [](const char *key) {
            auto e = entry("DET0002");
            e.erase(key);
            return arrayOf({entry("DET0001"), e});
        };
        // Gives back bytes where the helper above gives a std::string, which is why the rows
        // convert one and not the other.
        auto with = [](const char *key, nlohmann::ordered_json value) {
            auto e = entry("DET0002");
            e[key] = std::move(value);
            return QByteArray::fromStdString(arrayOf({entry("DET0001"), e}));
        };
        // The codes come back as B, A, in the order sent, so the reader does not sort them.
        QTest::newRow("two entries") << QByteArray::fromStdString(arrayOf({entry("B"), entry("A")})) << true
                                     << QStringList{"B", "A"};
        QTest::newRow("empty array") << QByteArray("[]") << true << QStringList{};
        // The three bytes EF BB BF in front of the JSON are skipped and do not count as broken
        // content.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") +
                                                QByteArray::fromStdString(arrayOf({entry("A")}))
                                         << true << QStringList{"A"};
        // An object with no keys at all is accepted as an empty article with an empty code, while
        // an article that has other keys but lacks codcla is refused below.
        QTest::newRow("empty object") << QByteArray("[{}]") << true << QStringList{""};
        QTest::newRow("optional keys missing")
            << QByteArray::fromStdString(without("bloccato")) << true << QStringList{"DET0001", "DET0002"};
        QTest::newRow("optional keys null") << with("immagine", nullptr) << true << QStringList{"DET0001", "DET0002"};
        QTest::newRow("codcla missing") << QByteArray::fromStdString(without("codcla")) << false << QStringList{};
        QTest::newRow("codcla null") << with("codcla", nullptr) << false << QStringList{};
        // Numbers are expected as texts in this field: a real JSON number refuses the list,
        // whereas a text that is not a number would only read as 0.
        QTest::newRow("stock as a number") << with("esistenza", 24) << false << QStringList{};
        QTest::newRow("bloccato as text") << with("bloccato", "no") << false << QStringList{};
        QTest::newRow("image as a number") << with("immagine", 7) << false << QStringList{};
        // The byte FF cannot occur in UTF-8.
        QTest::newRow("malformed UTF-8") << QByteArray("[{\"codart\":\"A\xFF\"}]") << false << QStringList{};
        // C3 starts a two-byte sequence, but the closing quote follows it. The byte is put in
        // after the dump because the JSON library refuses to write text that is not valid UTF-8.
        QTest::newRow("truncated UTF-8 sequence")
            << with("descrizione", "x").replace("\"x\"", "\"\xC3\"") << false << QStringList{};
        QTest::newRow("not an array") << QByteArray::fromStdString(entry("A").dump()) << false << QStringList{};
        QTest::newRow("array of texts") << QByteArray(R"(["DET0001"])") << false << QStringList{};
        QTest::newRow("not JSON") << QByteArray("<html>") << false << QStringList{};
    }
    void scriptedLists() {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(QStringList, codes);
        signIn();
        api().script("GET", "/app/articoli",
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = body.toStdString()});
        if (!decodes) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, await(productModel::fetchProducts()));
            return;
        }
        const ProductList list = await(productModel::fetchProducts());
        QCOMPARE(codesOf(list), codes);
        if (codes == QStringList{""}) QVERIFY(*list[0] == Product{});
        // value(1) gives an empty text when there are fewer than two codes, so the shorter rows
        // skip this block without an index error.
        if (codes.value(1) == "DET0002") {
            const Product &second = *list[1];
            QCOMPARE(second.bloccato, false);
            // The picture is the one optional field that differs between the rows reaching this
            // point: one sets it to null, the other leaves the address built by entry().
            QCOMPARE(second.imageUrl, QTest::currentDataTag() == QByteArray("optional keys null")
                                          ? QString()
                                          : QString("img/DET0002.jpg"));
            QCOMPARE(second.esistenza, 12.5);
            QCOMPARE(second.price, 3.9);
            QCOMPARE(second.description, QString("Esteso"));
            QCOMPARE(second.category, (Category{.id = "DET", .name = "Detergenti"}));
        }
    }

    // The catalogue is read straight from the answer's bytes by its own reader: a key named twice
    // refuses it as it refuses the round, whichever key and however it is written, while the same
    // name in two articles, or nested deeper, is no repetition.
    void repeatedKeysRefuseTheCatalogue_data() {
        QTest::addColumn<QByteArray>("first");  // put before the second article's own keys
        QTest::addColumn<bool>("fails");
        // The article would hold "0.01" first and "3.90" after it. Taking either value would be a
        // guess, so the list is refused.
        QTest::newRow("a second price") << QByteArray(R"("listino":"0.01")") << true;
        QTest::newRow("same value twice") << QByteArray(R"("listino":"3.90")") << true;
        QTest::newRow("written with an escape") << QByteArray(R"("\u006cistino":"0.01")") << true;
        QTest::newRow("an optional key") << QByteArray(R"("bloccato":true)") << true;
        // The names are checked even when the reader has no use for them.
        QTest::newRow("a key nobody reads") << QByteArray(R"("x":1,"x":2)") << true;
        // Here y is repeated inside the inner object itself, which is refused; the last row has a
        // repeated name at two different levels, which is not.
        QTest::newRow("nested deeper") << QByteArray(R"("x":{"y":1,"y":2})") << true;
        // Keys k0 to k39 come first and then k0 again, so the repetition is 40 keys away from the
        // first use. A check that remembered only a few recent names would miss it.
        QTest::newRow("many keys, the last repeated")
            << [] {
                   QByteArray keys;
                   for (int k = 0; k < 40; ++k) keys += "\"k" + QByteArray::number(k) + "\":" + QByteArray::number(k) + ",";
                   return keys + R"("k0":0)";
               }()
            << true;
        // The counterpart of the row above: 41 different names plus the article's own must be
        // accepted, so a large number of keys is no reason to refuse.
        QTest::newRow("many keys, none repeated")
            << [] {
                   QByteArray keys;
                   for (int k = 0; k < 40; ++k) keys += "\"k" + QByteArray::number(k) + "\":" + QByteArray::number(k) + ",";
                   return keys + R"("k40":0)";
               }()
            << false;
        // The inner listino belongs to another object. It must neither count as a repetition nor
        // replace the article's own price.
        QTest::newRow("an article's key one level down") << QByteArray(R"("x":{"listino":"0.01"})") << false;
    }
    void repeatedKeysRefuseTheCatalogue() {
        QFETCH(QByteArray, first);
        QFETCH(bool, fails);
        signIn();
        // Dumped to text and joined by hand, because a JSON object in the library cannot hold the
        // same key twice.
        const std::string second = entry("DET0002").dump();
        // substr(1) drops the opening brace of the second article, so the extra keys can go in
        // front: {"x":1,"x":2,"codart":"DET0002",...}. The closing brace comes from the dumped
        // article.
        const std::string body =
            "[" + entry("DET0001").dump() + ",{" + first.toStdString() + "," + second.substr(1) + "]";
        api().script("GET", "/app/articoli",
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = body});
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, await(productModel::fetchProducts()));
            return;
        }
        const ProductList list = await(productModel::fetchProducts());
        QCOMPARE(codesOf(list), (QStringList{"DET0001", "DET0002"}));
        // The article's own "3.90" is read, not the "0.01" from the nested object.
        QCOMPARE(list[1]->price, 3.9);
    }

    void singleEntryReader_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // The same exception as in the catalogue: no keys at all gives the empty product, while a
        // single missing required key is an error.
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("nothing optional")
            << QByteArray(R"({"codart":"A","descrizione":"Panno","esistenza":"1","listino":"2",)"
                          R"("sds":"","tds":"t 1.pdf","moca":"","codcla":"PAN","desccla":"Panni"})")
            << true;
        // Everything but the name is present, which shows that descrizione is required, unlike
        // descrizione_estesa.
        QTest::newRow("descrizione missing")
            << QByteArray(R"({"codart":"A","esistenza":"1","listino":"2","sds":"","tds":"","moca":"",)"
                          R"("codcla":"PAN","desccla":"Panni"})")
            << false;
        QTest::newRow("not an object") << QByteArray("[]") << false;
    }
    void singleEntryReader() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const nlohmann::json j = nlohmann::json::parse(json.toStdString());
        if (!decodes) {
            // This reader takes JSON that has already been parsed, so a repeated key cannot be
            // noticed here; that check belongs to the parsers that work on the bytes.
            QVERIFY_THROWS_EXCEPTION(DecodeError, Product::fromJson(j));
            return;
        }
        const Product p = Product::fromJson(j);
        // True only for the empty object at this point, since the empty array has already been
        // dealt with as an error.
        if (j.empty()) {
            QVERIFY(p == Product{});
            return;
        }
        // The row has no extended text, picture or blocked mark; each falls back to its empty
        // value instead of failing.
        QCOMPARE(p.description, QString());
        QCOMPARE(p.imageUrl, QString());
        QCOMPARE(p.bloccato, false);
        QCOMPARE(p.tdsUrl, "https://" + apiHost() + "/app/download/?tipo=TDS&file=t%201.pdf");
        QCOMPARE(p.sdsUrl, QString());
        QCOMPARE(p.mocaUrl, QString());
    }

    // --- barcode lookup ---------------------------------------------------------------------

    void barcode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");  // 0: the demo's own answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("found");
        // Rows with status 0 script nothing, so the demo looks the code up in its own catalogue.
        QTest::newRow("known") << "8033241012343" << 0 << QByteArray() << "DET0001";
        // The price of this article is not a number. The look-up still finds it, with price 0 as
        // in the whole catalogue.
        QTest::newRow("known, price ND") << "8033241526178" << 0 << QByteArray() << "SGR0013";
        QTest::newRow("unknown: []") << "8033241000000" << 0 << QByteArray() << "";
        QTest::newRow("empty body") << "1" << 200 << QByteArray() << "";
        // The body holds an article that would decode, so the empty result can only come from the
        // status.
        QTest::newRow("404 with an article") << "1" << 404 << QByteArray::fromStdString(arrayOf({entry("A")})) << "";
        QTest::newRow("several: the first")
            << "1" << 200 << QByteArray::fromStdString(arrayOf({entry("B"), entry("A")})) << "B";
        // Only the first element is read: a broken one after it does not fail the look-up.
        QTest::newRow("broken second element")
            << "1" << 200 << QByteArray::fromStdString(arrayOf({entry("B"), {{"codart", 7}}, "x"})) << "B";
    }
    void barcode() {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, found);
        signIn();
        if (status) api().script("GET", "/app/articoli", {.status = status, .body = body.toStdString()});
        const Product p = await(productModel::fetchProductByBarcode(code));
        QCOMPARE(p.codart, found);
        // Comparing the whole product, not just the code, makes sure that no other field is filled
        // in when nothing is found.
        if (found.isEmpty()) QVERIFY(p == Product{});
        // Only for the demo's own answers: a scripted reply would not match the catalogue, and an
        // unknown code has no article to compare with.
        if (status == 0 && !found.isEmpty()) {
            // The same article as in the whole catalogue, field for field.
            const ProductList all = await(productModel::fetchProducts());
            const auto it =
                std::find_if(all.begin(), all.end(), [&](const ProductPtr &x) { return x->codart == found; });
            QVERIFY(it != all.end());
            // Dereferenced twice, from iterator to pointer to article, so the values are compared
            // and not the addresses.
            QVERIFY(**it == p);
        }
    }

    void barcodeBadBodiesFail_data() {
        QTest::addColumn<QByteArray>("body");
        // C3 needs a second byte, and the closing quote that follows is not one.
        QTest::newRow("malformed UTF-8") << QByteArray("[\"\xC3\"]");
        QTest::newRow("entry without codcla") << QByteArray(R"([{"codart":"A"}])");
        // A lone article outside a list is refused, although its code could be read.
        QTest::newRow("not a list") << QByteArray(R"({"codart":"A"})");
        QTest::newRow("not JSON") << QByteArray("<html>");
    }
    void barcodeBadBodiesFail() {
        QFETCH(QByteArray, body);
        signIn();
        api().script("GET", "/app/articoli", {.status = 200, .body = body.toStdString()});
        // AppError is enough for these bodies. The macro also accepts an exception derived from
        // the named type.
        QVERIFY_THROWS_EXCEPTION(AppError, await(productModel::fetchProductByBarcode("1")));
    }

    // --- categories -------------------------------------------------------------------------

    void demoCategories() {
        signIn();
        const QList<Category> list = await(categoryModel::fetchCategories());
        QCOMPARE(list.size(), 16);
        // The inactive category must be in the list as well: leaving it out is not done by
        // fetchCategories(), so a caller that wants only active ones has to look at the flag.
        const auto off = std::find_if(list.begin(), list.end(), [](const Category &c) { return c.id == "OFF"; });
        QVERIFY(off != list.end());
        QCOMPARE(off->name, QString("Offerte stagionali"));
        QCOMPARE(off->active, false);
        QCOMPARE(off->countProd, 0);
        std::int64_t total = 0;
        for (const Category &c : list) total += c.countProd;
        // The same number as the articles in demoCatalogueReadWhole(), so the counts of the
        // categories add up to the whole catalogue.
        QCOMPARE(total, 604);
    }

    void scriptedCategories_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("active");
        // "@" stands for the accented letter, in the encoding each row declares.
        const QByteArray shape =
            R"([{"codcat":"CAF","position":4,"descrizione":"Caff@","image_url":"cat_CAF.png","active":true,"totale_articoli":12}])";
        // The copy is needed because QByteArray::replace() changes the array it is called on. The
        // letter è is the two bytes C3 A8 in UTF-8 and the single byte E8 in Latin-1.
        const QByteArray full = QByteArray(shape).replace("@", QByteArray("\xC3\xA8"));
        const QByteArray latin1 = QByteArray(shape).replace("@", QByteArray("\xE8"));
        QTest::newRow("declared utf-8") << QByteArray("application/json; charset=utf-8") << full << true
                                        << QString::fromUtf8("Caffè") << qint64(4) << true;
        QTest::newRow("declared iso-8859-1") << QByteArray("application/json; charset=ISO-8859-1") << latin1 << true
                                             << QString::fromUtf8("Caffè") << qint64(4) << true;
        // Without a declared charset each byte becomes one character: C3 reads as Ã and A8 as ¨,
        // so the UTF-8 name comes out as "CaffÃ¨". Category answers differ in this from the
        // article list, whose bytes are read as UTF-8.
        QTest::newRow("no charset: Latin-1")
            << QByteArray("application/json") << full << true << QString::fromUtf8("CaffÃ¨") << qint64(4) << true;
        // Null is allowed for position, picture and active mark, which then read as 0, empty and
        // false.
        QTest::newRow("nulls")
            << QByteArray("application/json")
            << QByteArray(
                   R"([{"codcat":"CAF","position":null,"descrizione":"Caffe","image_url":null,"active":null,"totale_articoli":1}])")
            << true << "Caffe" << qint64(0) << false;
        QTest::newRow("optional keys missing")
            << QByteArray("application/json")
            << QByteArray(R"([{"codcat":"CAF","descrizione":"Caffe","totale_articoli":1}])") << true << "Caffe"
            << qint64(0) << false;
        // An optional key may be missing or null, but a value of the wrong type refuses the list.
        QTest::newRow("image_url a number")
            << QByteArray("application/json")
            << QByteArray(R"([{"codcat":"CAF","descrizione":"Caffe","image_url":5,"totale_articoli":1}])") << false
            << "" << qint64(0) << false;
        QTest::newRow("count missing") << QByteArray("application/json")
                                       << QByteArray(R"([{"codcat":"CAF","descrizione":"Caffe"}])") << false << ""
                                       << qint64(0) << false;
        // The count must be a real JSON number, the opposite of stock and price in the articles,
        // which must be texts.
        QTest::newRow("count as text") << QByteArray("application/json")
                                       << QByteArray(
                                              R"([{"codcat":"CAF","descrizione":"Caffe","totale_articoli":"1"}])")
                                       << false << "" << qint64(0) << false;
        QTest::newRow("active as text")
            << QByteArray("application/json")
            << QByteArray(R"([{"codcat":"CAF","descrizione":"Caffe","active":"si","totale_articoli":1}])") << false
            << "" << qint64(0) << false;
        QTest::newRow("not an array") << QByteArray("application/json") << QByteArray(R"({"codcat":"CAF"})") << false
                                      << "" << qint64(0) << false;
    }
    void scriptedCategories() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(QString, name);
        QFETCH(qint64, position);
        QFETCH(bool, active);
        signIn();
        api().script(
            "GET", "/app/categorie",
            {.status = 200, .headers = {{"Content-Type", contentType.toStdString()}}, .body = body.toStdString()});
        if (!decodes) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, await(categoryModel::fetchCategories()));
            return;
        }
        const QList<Category> list = await(categoryModel::fetchCategories());
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].id, QString("CAF"));
        QCOMPARE(list[0].name, name);
        QCOMPARE(list[0].position, position);
        QCOMPARE(list[0].active, active);
        // The rows built from the shared shape say 12 articles and the others that decode say 1;
        // the test has no column for the count.
        QVERIFY(list[0].countProd == 12 || list[0].countProd == 1);
    }

    // --- picture addresses ------------------------------------------------------------------

    void pictureAddresses_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("orLogo");
        QTest::addColumn<QString>("ipad");
        QTest::newRow("with image") << "det/DET0001.jpg"
                                    << "/det/DET0001.jpg"
                                    << "/det/DET0001.jpg"
                                    << "/ipad/det/DET0001.jpg";
        // Without a picture the plain address is just the root of the picture host. The other two
        // fall back to the logo, and the logo has no /ipad in front.
        QTest::newRow("without image") << ""
                                       << "/"
                                       << "/logoFD.png"
                                       << "/logoFD.png";
        // The server's text stays a path on the picture host, whatever it holds.
        QTest::newRow("blank and hash") << "det/A 1#b.jpg"
                                        << "/det/A%201%23b.jpg"
                                        << "/det/A%201%23b.jpg"
                                        << "/ipad/det/A%201%23b.jpg";
        // The leading ".." steps are dropped, not passed on, so the tablet address stays below
        // /ipad.
        QTest::newRow("no way up") << "../../x.jpg"
                                   << "/x.jpg"
                                   << "/x.jpg"
                                   << "/ipad/x.jpg";
        // The @ is written as %40, because a bare one next to the host could be read as ending a
        // user name, and what follows it as the host.
        QTest::newRow("no other host") << "@evil.example/x.jpg"
                                       << "/%40evil.example/x.jpg"
                                       << "/%40evil.example/x.jpg"
                                       << "/ipad/%40evil.example/x.jpg";
    }
    void pictureAddresses() {
        QFETCH(QString, image);
        QFETCH(QString, plain);
        QFETCH(QString, orLogo);
        QFETCH(QString, ipad);
        Product p;
        p.imageUrl = image;
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(api().imagePort());
        QCOMPARE(p.pictureUrl(), host + plain);
        QCOMPARE(p.pictureUrlOrLogo(), host + orLogo);
        QCOMPARE(p.pictureUrlIpad(), host + ipad);
        // The host follows the configuration rather than being fixed once.
        Config c = config();
        // A copy of the settings made at the start of the run, taken before the host is changed
        // for one check.
        const Config saved = c;
        c.imageHost = QStringLiteral("pictures.example:8080");
        setConfig(c);
        // The same product object gives the new host, so the address is built at each call and not
        // kept from an earlier one.
        QCOMPARE(p.pictureUrlIpad(), "http://pictures.example:8080" + ipad);
        // Put back because the rows that follow expect the demo's own picture port again.
        setConfig(saved);
    }
};

QTEST_GUILESS_MAIN(TestProductModel)
#include "tst_productModel.moc"
