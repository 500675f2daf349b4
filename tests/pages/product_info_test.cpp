// The product information page through its controls: the specification text, the document
// list, destinations and linked models, the radio rule, Use as model, Other models with the
// list selection dialog, documents, the context menus and list fitting.
#include "product_fixture.h"

#include "app/mainframe.h"
#include "app/titleband.h"
#include "data/datamgr.h"
#include "fw/command.h"
#include "fw/controls.h"
#include "fw/dialog.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "notes/notetree.h"
#include "pages/product/ctxlist.h"
#include "pages/product/listsel.h"
#include "pages/product/prodabc.h"
#include "pages/product/proddlg.h"
#include "pages/product/prodinfo.h"
#include "plat/beep.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"
#include "ui/bitmapwin.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTest>

#include <algorithm>

namespace product_test {
namespace {

using Rows = std::vector<std::string>;
constexpr int SPECS = IDC_SPECIFICATIONS;
constexpr int DOCS = IDC_DOCUMENTS;
constexpr int ACCESSORIES = IDC_ACCESSORIES;
constexpr int SYSTEMS = IDC_SYSTEMS;
constexpr int PHOTO = IDC_PHOTOGRAPH;
constexpr int VIEWS[] = {SPECS, DOCS, ACCESSORIES, SYSTEMS, PHOTO};

class ProductInfo : public ProductTest {
protected:
    // Highlights model on the product search page and opens product info with command (4008
    // specifications, 4015 documents, 4016 accessories, 4017 systems, 4018 photograph).
    void Open(const std::string& model, int command) {
        if (!m_app)
            StartApp();
        if (App().CurrentPage() != static_cast<QWidget*>(&Search()))
            App().Send(4001);
        Search().Position(model, true);
        App().Send(command);
        ASSERT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Info())) << model << " " << command;
    }
    static Rows RowsOf(const fw::TListBox& list) {
        Rows rows;
        for (int i = 0; i < list.count(); ++i)
            rows.push_back(list.getString(i));
        return rows;
    }
    static std::vector<unsigned> DataOf(const fw::TListBox& list) {
        std::vector<unsigned> data;
        for (int i = 0; i < list.count(); ++i)
            data.push_back(list.getItemData(i));
        return data;
    }
    fw::TComboBox& Destinations() { return *Info().control<fw::TComboBox>(2027); }
    void ChooseDestination(int index) {
        Destinations().comboBox()->setCurrentIndex(index);
        Settle();
    }
    void ClickRow(QListWidget& list, int row, Qt::MouseButton button = Qt::LeftButton) {
        QRect rect = list.visualItemRect(list.item(row));
        QTest::mouseClick(list.viewport(), button, {}, rect.center());
        Settle();
    }
    void Click(int id) {
        auto* button = Info().control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
        Settle();
    }
    bool Checked(int id) { return Info().isDlgButtonChecked(id) == 1; }
    bool Enabled(int id) { return Info().control(id)->isEnabled(); }
    bool Shown(int id) { return !Info().control(id)->isHidden(); }
    int CheckedView() {
        for (int v : VIEWS)
            if (Checked(v))
                return v;
        return 0;
    }
    std::string CurrentModel() { return std::string(App().Product().Model()); }
};

TEST_F(ProductInfo, TheSpecificationTextFollowsItsLabelRangeAndNoteRules) {
    const std::string expected = "Features Sleep timer 15 to 120\r\nminutes\r\n"
                                 "Teletext \r\n"
                                 "Connections Scart socket\tAV1  (RGB)\r\n"
                                 "\tAV2 \r\n"
                                 "Picture Tuning range\t45.25-855.25 MHz\r\n"
                                 "General \t5 \r\n";
    Open("AB-100", 4008);
    EXPECT_EQ(Info().SpecificationEdit().text8(), expected);
    EXPECT_EQ(prodinfo::SpecificationText(GetDatabase(), "AB100", 0), expected);
    EXPECT_EQ(Info().itemText(IDC_DESCRIPTION), "Colour TV 100");

    // The text stops at the first record that finds 2048 characters or more before it: each
    // of these lines is 106 characters, so the 20th is the last.
    std::string many = prodinfo::SpecificationText(GetDatabase(), "SPECMANY", 0);
    EXPECT_EQ(std::count(many.begin(), many.end(), '\n'), 20);
    EXPECT_EQ(many.size(), 2120u);
    EXPECT_EQ(many.substr(0, 4), "\txxx");

    // The edit shows the text; typing changes nothing.
    TReadOnlyEdit& edit = Info().SpecificationEdit();
    edit.setFocus();
    QTest::keyClicks(&edit, "abc");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text8(), expected);
}

TEST_F(ProductInfo, TheDocumentListMergesAReferenceFiledTwiceAndTicksWhatIsOnTheDiscs) {
    Open("AB-100", 4015);
    ASSERT_EQ(CheckedView(), DOCS);
    TContextListBox& list = Info().DocumentList();
    // Under the model, under its category TV (flag 0), under its family FAM1 (flag 1); the
    // family's service manual (another case of the same reference) joins the model's row,
    // which moves to the end. A reference shorter than 2 characters is left out.
    EXPECT_EQ(RowsOf(list),
              (Rows{"LF00001PDF\tLEAFLET\tLeaflet", "TG00001PDF\tTECHNICAL GUIDE\tTechnical guide",
                    "SM00001A1\tSERVICE MANUAL\tService manual AB-100, Service "
                    "manual chassis FAM1"}));
    EXPECT_EQ(DataOf(list), (std::vector<unsigned>{0x00, 0x10, 0x12}));
    EXPECT_STREQ(App().Product().ManualRef(), "SM00001A1");
    EXPECT_STREQ(App().Product().ConnectionRef(), "CN00001PDF");
    EXPECT_TRUE(Enabled(IDC_INSTRUCTIONS));
    EXPECT_TRUE(Enabled(IDC_CONNECTIONS));

    // "View document..." only on a ticked row; the viewer opens the page document on its disc.
    EXPECT_FALSE(Enabled(IDC_VIEW_DOCUMENT));
    ClickRow(list, 0);
    EXPECT_FALSE(Enabled(IDC_VIEW_DOCUMENT));
    ClickRow(list, 1);
    EXPECT_TRUE(Enabled(IDC_VIEW_DOCUMENT));
    Click(IDC_VIEW_DOCUMENT);
    ASSERT_EQ(App().opened.size(), 1u);
    EXPECT_EQ(App().opened[0], Discs()[1] + "/PAGES2/TG00001.PDF|TECHNICAL GUIDE");
    EXPECT_EQ(App().Frame()->TitleBand().DiscImage(), 1);
    // The shell refills the list for its document commands: the selection goes, and so does
    // the button it enabled.
    ClickRow(list, 1);
    Info().RefreshDocuments();
    EXPECT_EQ(list.getSelIndex(), -1);
    EXPECT_FALSE(Enabled(IDC_VIEW_DOCUMENT));
    App().Send(6001);

    // A product without documents filed under category or family, and without any of its own.
    Open("AB-200", 4015);
    EXPECT_EQ(Info().DocumentList().count(), 0);
    EXPECT_FALSE(Enabled(DOCS));
    EXPECT_EQ(CheckedView(), 0);
    EXPECT_FALSE(Enabled(IDC_INSTRUCTIONS));
    EXPECT_FALSE(Enabled(IDC_CONNECTIONS));
    EXPECT_STREQ(App().Product().ManualRef(), "");
}

TEST_F(ProductInfo, TheRadioRuleSelectsOnlyTheRequestedViewAndOnlyWithContent) {
    struct Case {
        const char* model;
        int command;
        int checked; // 0: none
        int content; // the control shown, 0: none
        std::vector<int> enabled;
    };
    const Case cases[] = {
        {"AB-100", 4008, SPECS, IDC_SPEC_TEXT, {SPECS, DOCS, ACCESSORIES, SYSTEMS, PHOTO}},
        {"AB-100", 4018, PHOTO, IDC_PICTURE, {SPECS, DOCS, ACCESSORIES, SYSTEMS, PHOTO}},
        {"AB-100", 4017, SYSTEMS, IDC_SYS_LIST, {SPECS, DOCS, ACCESSORIES, SYSTEMS, PHOTO}},
        // No photograph: nothing is selected and nothing shown.
        {"AB-200", 4018, 0, 0, {}},
        {"SPEC-MANY", 4008, SPECS, IDC_SPEC_TEXT, {SPECS}},
    };
    const int contents[] = {IDC_SPEC_TEXT, IDC_DOC_LIST, IDC_ACC_LIST, IDC_SYS_LIST, IDC_PICTURE};
    for (const Case& c : cases) {
        Open(c.model, c.command);
        std::string label = std::string(c.model) + " " + std::to_string(c.command);
        EXPECT_EQ(CheckedView(), c.checked) << label;
        for (int content : contents)
            EXPECT_EQ(Shown(content), content == c.content) << label << " " << content;
        std::vector<int> enabled;
        for (int v : VIEWS)
            if (Enabled(v))
                enabled.push_back(v);
        EXPECT_EQ(enabled, c.enabled) << label;
        EXPECT_EQ(Shown(IDC_DESTINATION), c.content != 0 && c.checked != PHOTO) << label;
    }
    // The photograph came from the current disc's table.
    Open("AB-100", 4018);
    ASSERT_NE(Info().Picture(), nullptr);
    EXPECT_EQ(Info().Picture()->Image().size(), QSize(40, 30));

    // Clicking a radio shows its view.
    Click(DOCS);
    EXPECT_TRUE(Shown(IDC_DOC_LIST));
    EXPECT_TRUE(Shown(IDC_VIEW_DOCUMENT));
    EXPECT_FALSE(Shown(IDC_PICTURE));
    EXPECT_TRUE(Shown(IDC_DESTINATION));
}

TEST_F(ProductInfo, EachDestinationHasItsOwnAccessoriesAndSystems) {
    Open("AB-100", 4016);
    EXPECT_EQ(Destinations().count(), 3);
    Rows destinations;
    for (int i = 0; i < Destinations().count(); ++i)
        destinations.push_back(Destinations().getString(i));
    EXPECT_EQ(destinations, (Rows{"EUR - Europe", "ME", "UK - United Kingdom"}));
    EXPECT_EQ(Destinations().getSelIndex(), 0);
    // A linked model not in the product table shows "***", link flag 1 a "?", and a link
    // whose model has fewer than 2 characters is left out.
    EXPECT_EQ(RowsOf(Info().AccessoryList()), (Rows{"RK-1\tRemote control", "XX-404\t***\t?"}));
    EXPECT_EQ(RowsOf(Info().SystemList()), (Rows{"KV-20\tVideo recorder 20"}));

    ChooseDestination(2);
    EXPECT_EQ(RowsOf(Info().AccessoryList()), (Rows{"KV-10\tVideo recorder"}));
    EXPECT_EQ(Info().SystemList().count(), 0);
    EXPECT_EQ(CheckedView(), ACCESSORIES);
    EXPECT_FALSE(Enabled(SYSTEMS));
    ChooseDestination(1);
    EXPECT_EQ(Info().AccessoryList().count(), 0);
    EXPECT_EQ(CheckedView(), 0);
    EXPECT_FALSE(Enabled(ACCESSORIES));

    // With another view requested, a change of destination leaves the link radios unchecked.
    App().Send(6001);
    Open("AB-100", 4008);
    Click(SYSTEMS);
    ASSERT_EQ(CheckedView(), SYSTEMS);
    ChooseDestination(2);
    EXPECT_EQ(CheckedView(), 0);
    EXPECT_TRUE(Enabled(ACCESSORIES));
    EXPECT_FALSE(Enabled(SYSTEMS));

    EXPECT_EQ(prodinfo::DestinationCode("UK - United Kingdom"), "UK");
    EXPECT_EQ(prodinfo::DestinationCode("EURO - long"), "EUR");
}

TEST_F(ProductInfo, UseAsModelMakesALinkedModelTheCurrentProduct) {
    Open("AB-100", 4016);
    TContextListBox& list = Info().AccessoryList();
    EXPECT_FALSE(Enabled(IDC_USE_AS_MODEL));
    ClickRow(list, 1);
    ASSERT_TRUE(Enabled(IDC_USE_AS_MODEL));
    // A model the product table does not hold cannot be used.
    Click(IDC_USE_AS_MODEL);
    EXPECT_EQ(plat::beepCount(), 1);
    EXPECT_EQ(CurrentModel(), "AB-100");

    ClickRow(list, 0);
    Click(IDC_USE_AS_MODEL);
    EXPECT_EQ(plat::beepCount(), 1);
    EXPECT_EQ(CurrentModel(), "RK-1");
    EXPECT_EQ(App().Product().Record(), 5u);
    EXPECT_EQ(Info().ShownProduct(), 5u);
    EXPECT_EQ(App().Frame()->TitleBand().Model(), "RK-1");
    EXPECT_EQ(Info().itemText(IDC_DESCRIPTION), "Remote control");
    EXPECT_EQ(notes::CurrentKey(), "RK-1");
    // The product search page follows, so that the shell's product commands commit RK-1.
    char highlighted[32];
    ASSERT_TRUE(Search().GetSelectedModel(highlighted, sizeof highlighted));
    EXPECT_STREQ(highlighted, "RK-1");
    // RK-1 has links of its own only for destinations it does not have itself.
    EXPECT_EQ(Info().AccessoryList().count(), 0);
    EXPECT_EQ(App().Frame()->TitleBand().DiscImage(), 0); // its category is on no disc

    // A linked model of a category on another disc brings that disc.
    Open("AB-100", 4017);
    ClickRow(Info().SystemList(), 0);
    Click(IDC_USE_AS_MODEL);
    EXPECT_EQ(CurrentModel(), "KV-20");
    EXPECT_EQ(App().Frame()->TitleBand().DiscImage(), 1);
}

TEST_F(ProductInfo, OtherModelsChoosesFromTheLinksOfTheSelectedModel) {
    Open("AB-100", 4016);
    ClickRow(Info().AccessoryList(), 0); // RK-1
    int choose = -1;
    Rows shown;
    bool selectEnabled = false;
    m_answer = [&](QDialog& dialog) -> std::optional<int> {
        auto* own = dynamic_cast<fw::TDialog*>(&dialog);
        if (own == nullptr || own->templateId() != ListDialog::TEMPLATE)
            return fw::IDCANCEL;
        auto* list = own->control<fw::TListBox>(IDC_SELECTION_LIST);
        shown = RowsOf(*list);
        selectEnabled = own->control(fw::IDOK)->isEnabled();
        if (choose < 0)
            return fw::IDCANCEL;
        ClickRow(*list, choose);
        fw::dispatchCommand(own, fw::Command{fw::IDOK, 0, own->control(fw::IDOK), 0});
        return own->result();
    };

    Click(IDC_OTHER_MODELS); // cancelled
    EXPECT_EQ(shown, (Rows{"AB-100\tColour TV 100", "AB-200\tWide TV 200", "NOPE-1\t?"}));
    EXPECT_TRUE(selectEnabled);
    EXPECT_EQ(CurrentModel(), "AB-100");

    // A double click on a linked model opens the same list.
    QListWidget& accessories = Info().AccessoryList();
    QRect first = accessories.visualItemRect(accessories.item(0));
    QTest::mouseClick(accessories.viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(accessories.viewport(), Qt::LeftButton, {}, first.center());
    Settle();
    EXPECT_EQ(std::count(m_dialogs.begin(), m_dialogs.end(), ListDialog::TEMPLATE), 2);

    choose = 2; // not in the product table
    Click(IDC_OTHER_MODELS);
    EXPECT_EQ(plat::beepCount(), 1);
    EXPECT_EQ(CurrentModel(), "AB-100");

    choose = 1;
    Click(IDC_OTHER_MODELS);
    EXPECT_EQ(CurrentModel(), "AB-200");
    EXPECT_EQ(App().Product().Record(), 1u);
    EXPECT_EQ(Info().itemText(IDC_DESCRIPTION), "Wide TV 200");
    EXPECT_EQ(std::count(m_dialogs.begin(), m_dialogs.end(), ListDialog::TEMPLATE), 4);
}

TEST_F(ProductInfo, ContextMenusOfferWhatTheSelectedRowAllows) {
    Open("AB-100", 4015);
    TContextListBox& documents = Info().DocumentList();
    std::vector<std::pair<int, bool>> items;
    int choice = 0;
    fw::setPopupResponder([&](QMenu& menu) {
        items.clear();
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                items.emplace_back(a->data().toInt(), a->isEnabled());
        return choice;
    });
    using Items = std::vector<std::pair<int, bool>>;
    // A right click selects the row under the mouse first.
    ClickRow(documents, 0, Qt::RightButton); // not on the discs, not orderable
    EXPECT_EQ(documents.getSelIndex(), 0);
    EXPECT_EQ(items, (Items{{3011, false}, {3010, false}, {65535, true}}));
    ClickRow(documents, 1, Qt::RightButton); // on disc 2, not orderable
    EXPECT_EQ(items, (Items{{3011, true}, {3010, false}, {65535, true}}));

    // Ordering the service manual hands its reference to the part information.
    std::vector<std::string> ordered;
    ProductDialog::SetOrderHandler([&ordered](QWidget*, const std::string& part,
                                              const std::string& quantity,
                                              const std::string& comment) {
        ordered = {part, quantity, comment};
    });
    choice = 3010;
    ClickRow(documents, 2, Qt::RightButton);
    EXPECT_EQ(items, (Items{{3011, true}, {3010, true}, {65535, true}}));
    EXPECT_EQ(ordered, (Rows{"SM00001A1", "1", ""}));
    ProductDialog::SetOrderHandler(nullptr);
    App().Send(3010);
    EXPECT_EQ(plat::beepCount(), 1); // no part information to take it

    choice = 3011;
    ClickRow(documents, 2, Qt::RightButton);
    ASSERT_EQ(App().opened.size(), 1u);
    EXPECT_EQ(App().opened[0], Discs()[0] + "/PAGES1/SM00001.A1|SERVICE MANUAL");
    App().Send(6001);

    // The linked models' menu: Use as model on the row under the mouse.
    Click(ACCESSORIES);
    choice = 3017;
    ClickRow(Info().AccessoryList(), 0, Qt::RightButton);
    EXPECT_EQ(items, (Items{{3017, true}, {3016, true}, {65535, true}}));
    EXPECT_EQ(CurrentModel(), "RK-1");
}

TEST_F(ProductInfo, ListsShrinkToTheirRowsAndGrowBackWithMore) {
    Open("AB-100", 4016);
    TContextListBox& list = Info().AccessoryList();
    const int rowHeight = list.sizeHintForRow(0);
    EXPECT_EQ(list.height(), 2 * rowHeight + 6);
    ChooseDestination(2);
    EXPECT_EQ(list.height(), 1 * rowHeight + 6);
    ChooseDestination(0);
    EXPECT_EQ(list.height(), 2 * rowHeight + 6);
    // The tick of a document row and the text beside it.
    App().Send(6001);
    Open("AB-100", 4015);
    TContextListBox& documents = Info().DocumentList();
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    documents.DrawRow(painter, QRect(0, 0, 200, 20), 1, false, false);
    painter.end();
    bool tick = false;
    for (int x = 0; x < TContextListBox::TICK_BOX; ++x)
        for (int y = 0; y < 20; ++y)
            tick = tick || qGray(image.pixel(x, y)) < 128;
    EXPECT_TRUE(tick);
    image.fill(Qt::white);
    painter.begin(&image);
    documents.DrawRow(painter, QRect(0, 0, 200, 20), 0, false, false);
    painter.end();
    for (int x = 0; x < TContextListBox::TICK_BOX; ++x)
        for (int y = 0; y < 20; ++y)
            EXPECT_GE(qGray(image.pixel(x, y)), 128) << x << "," << y;
}

TEST_F(ProductInfo, ComingBackRepublishesTheModelAndRefillsOnlyForAnotherProduct) {
    Open("AB-100", 4016);
    ClickRow(Info().AccessoryList(), 0);
    App().Send(4004); // another page publishes its own item
    notes::SetCurrentKey("P-12345");
    App().Send(6001);
    ASSERT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Info()));
    EXPECT_EQ(notes::CurrentKey(), "AB-100");
    EXPECT_EQ(Info().AccessoryList().getSelIndex(), 0); // not refilled

    // Annotating here files the note under the model as a product-info note.
    m_answer = [](QDialog& dialog) -> std::optional<int> {
        auto* own = dynamic_cast<fw::TDialog*>(&dialog);
        if (own == nullptr || own->templateId() != 7024)
            return fw::IDCANCEL;
        own->setItemText(499, "Remote");
        fw::dispatchCommand(own, fw::Command{fw::IDOK, 0, own->control(fw::IDOK), 0});
        return own->result();
    };
    App().Send(5003);
    TNoteTree store(m_dir.file("KORANOTE.DAT"), false, true);
    std::optional<std::string> note = store.Fetch("AB-100#0");
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(TNoteRecord::Split(*note).kind, "8");

    // The buttons raise the shell's document commands for the product shown.
    Click(IDC_CONNECTIONS);
    ASSERT_FALSE(App().opened.empty());
    EXPECT_EQ(App().opened.back(), Discs()[0] + "/SECONN1/CN00001.PDF|Connections");
}

TEST_F(ProductInfo, PrintingPrintsWhatThePageShowsUnderItsTitleAndTheModel) {
    Open("AB-100", 4008);
    std::string path = m_dir.file("page.pdf");
    QPrinter& printer = App().Printer()->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    m_answer = [](QDialog&) -> std::optional<int> { return QDialog::Accepted; };
    App().Send(CM_PRINT);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(QString::fromStdString(path)), QPdfDocument::Error::None);
    std::string text;
    for (int page = 0; page < pdf.pageCount(); ++page)
        text += pdf.getAllText(page).text().toStdString();
    EXPECT_NE(text.find("Product Info - AB-100"), std::string::npos) << text;
    EXPECT_NE(text.find("Colour TV 100"), std::string::npos) << text;
    EXPECT_NE(text.find("Tuning range"), std::string::npos) << text;
    EXPECT_NE(text.find("EUR - Europe"), std::string::npos) << text;
    // The hidden views and the command buttons are not printed.
    EXPECT_EQ(text.find("Remote control"), std::string::npos) << text;
    EXPECT_EQ(text.find("Connections..."), std::string::npos) << text;
}

} // namespace
} // namespace product_test
