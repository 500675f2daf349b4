// The product search page in remote mode while kordatad is away: typing and committing a
// product change neither the list, nor the highlight, nor the current product, and open no
// page; the technician is told once; and once the server is back on its port, what was typed
// meanwhile finds its row.
#include "product_fixture.h"

#include "engine/server_process.h"
#include "fw/controls.h"
#include "pages/product/prodabc.h"
#include "pages/product/proddlg.h"
#include "plat/beep.h"
#include "plat/util.h"

#include <QLineEdit>
#include <QTest>

namespace product_test {
namespace {

using engine_test::ServerProcess;

class ProductSearchOutage : public ProductTest {
protected:
    void SetUp() override {
        ProductTest::SetUp();
        if (IsSkipped())
            return;
        if (!plat::fileExists(ServerProcess::binary()))
            GTEST_SKIP() << "kordatad is not built";
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--disc", Discs()[0], "--disc", Discs()[1]});
        ASSERT_GT(server->port(), 0);
        WriteIni("Remote Access", "PROTOCOL", "ncacn_ip_tcp");
        WriteIni("Remote Access", "HOST", "127.0.0.1");
        WriteIni("Remote Access", "PORT", server->portText());
        // The workstation's viewer was installed by an earlier run on its discs.
        InstallViewer();
        m_app = std::make_unique<ProductApp>();
        m_app->m_dataMode = DATA_REMOTE;
        ASSERT_TRUE(m_app->Start());
        Settle();
    }

    // Types text over the model field's whole text, one key at a time, as the user does.
    void Type(const std::string& text) {
        QLineEdit* edit = Search().control<fw::TComboBox>(IDC_MODEL)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
        Settle();
    }
    std::string Highlighted() {
        int row = Search().List().GetSelectedRow();
        if (row < 0)
            return "(none)";
        char model[32];
        Search().List().GetCellText(row, 0, model, sizeof model);
        return model;
    }
    std::string CurrentModel() { return std::string(App().Product().Model()); }

    std::unique_ptr<ServerProcess> server;
};

TEST_F(ProductSearchOutage, TypingAndCommittingWhileTheServerIsAwayChangeNothing) {
    Type("TW-5");
    ASSERT_EQ(Highlighted(), "TW-5");
    ASSERT_EQ(CurrentModel(), "TW-5");
    const uint32_t product = App().Product().Record();
    plat::resetBeepCount();

    server->stop();
    Type("KV-2");
    EXPECT_EQ(Search().List().GetRowCount(), 9);
    EXPECT_EQ(Highlighted(), "TW-5");
    EXPECT_EQ(CurrentModel(), "TW-5");
    // F2: the product's category cannot be looked up, so it is not committed.
    App().Send(4008);
    EXPECT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Search()));
    EXPECT_EQ(App().Product().Record(), product);
    EXPECT_EQ(plat::beepCount(), 1);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Tecora: Connection failure: the server "
                                                   "127.0.0.1:" +
                                                   server->portText() +
                                                   " does not answer.\nCheck the network "
                                                   "connection and the server, then try again."});
    // A wildcard search the server cannot answer is not reported as one that found nothing.
    Type("KV*");
    Search().WildcardSearch();
    Settle();
    EXPECT_TRUE(m_dialogs.empty());
    EXPECT_EQ(Search().List().GetRowCount(), 9);

    server->restart();
    Type("KV-2");
    EXPECT_EQ(Highlighted(), "KV-20");
    EXPECT_EQ(CurrentModel(), "KV-20");
    App().Send(4008);
    EXPECT_EQ(App().CurrentPage(), static_cast<QWidget*>(&Info()));
    EXPECT_EQ(m_messages.size(), 1u);
}

} // namespace
} // namespace product_test
