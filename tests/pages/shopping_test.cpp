// The shopping list: the file's lines and their bytes, writers in several processes at once,
// saves and archives under the lock, the sorted load, the ordering system's launch, the order
// form printed to a PDF, and the page's commands.
#include "order_fixture.h"

#include "fw/command.h"
#include "fw/controls.h"
#include "fw/msgbox.h"
#include "fw/printer.h"
#include "pages/parts/partsorder.h"
#include "pages/parts/prnshop.h"
#include "pages/parts/shopdlg.h"
#include "pages/parts/shopfile.h"
#include "plat/qt/cp1252.h"
#include "plat/util.h"

#include <QLineEdit>
#include <QLocale>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>

#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace order_test {
namespace {

using shopfile::SortBy;

// Builds one list line in the file's field order: part, quantity, description, comment, date,
// user. line("A", "1", "2024/01/01") gives "A\t1\tDESC A\t\t2024/01/01\tAnna". No line ending is
// added, so tests that write files append their own CR LF.
std::string line(const std::string& part, const std::string& quantity, const std::string& date,
                 const std::string& comment = "") {
    return part + "\t" + quantity + "\tDESC " + part + "\t" + comment + "\t" + date + "\tAnna";
}

std::vector<std::string> lines(const std::string& content) {
    return shopfile::SplitLines(content);
}

// Cuts each line at its second tab, leaving part and quantity such as "A\t10", in the order of the
// loaded list. These strings are not the entries' sort keys, which live in entry.key.
std::vector<std::string> keys(const shopfile::ShoppingList& list) {
    std::vector<std::string> out;
    for (const auto& entry : list.entries)
        out.push_back(entry.line.substr(0, entry.line.find('\t', entry.line.find('\t') + 1)));
    return out;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Another workstation holding the list's lock for the length of the object.
class ForeignLock {
public:
    // Locks path + ".lock" rather than the list itself. flock belongs to the open file
    // description, so this separate open conflicts with other opens even within the same process,
    // and no child process is needed to play the other workstation.
    explicit ForeignLock(const std::string& path) {
        m_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
    }
    // Closing the only descriptor also drops the lock, so the end of the object's scope is the
    // moment the list becomes writable again.
    ~ForeignLock() { ::close(m_fd); }

private:
    int m_fd;
};

// Runs work in a child process; its exit status tells whether it succeeded.
pid_t inChild(const std::function<bool()>& work) {
    // The child gets a copy of the fixture. _exit skips destructors and exit handlers, so the
    // child cannot tear down the parent's test directory or flush the parent's buffered output a
    // second time. A failed EXPECT in the child would not reach the parent, which is why work
    // reports through a bool.
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    return pid;
}

// Blocks until the child ends and reaps it, so call it once for each pid. A child killed by a
// signal fails the WIFEXITED check and counts as a failure.
bool childSucceeded(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- the file ----

TEST_F(OrderTest, OrderLinesKeepTheirFieldsWholeAndInPlace) {
    // The comment holds both separators of the format. Each tab, CR or LF becomes one blank, so
    // the CR LF pair leaves two blanks in the expected "two lines  here", and the line still has
    // six fields.
    shopfile::OrderFields fields{"1-234 567/11.A",     "2",          "FUSE",
                                 "two\tlines\r\nhere", "2024/01/02", "Anna"};
    EXPECT_EQ(shopfile::OrderLine(fields, true),
              "123456711A\t2\tFUSE\ttwo lines  here\t2024/01/02\tAnna");
    // An edited line keeps the part number as typed.
    EXPECT_EQ(shopfile::OrderLine(fields, false).substr(0, 15), "1-234 567/11.A\t");

    // The longest line the writer makes is read back whole, every field at its writer's width.
    shopfile::OrderFields wide{std::string(40, 'P'),  "1234567890", std::string(40, 'D'),
                               std::string(300, 'c'), "2024/01/02", std::string(40, 'U')};
    // Four kinds of cut happen here: part, description and user go from 40 characters to 31, the
    // quantity from 10 to 7, and the comment from 300 to 254. The ten-character date fits whole.
    const std::string longest = shopfile::OrderLine(wide, true);
    // The field widths add up to 364, and the last 5 are the tabs between six fields, so the
    // longest line is 369 bytes without its line ending.
    EXPECT_EQ(longest.size(), 31u + 7 + 31 + 254 + 10 + 31 + 5);
    // Append takes the line without an ending and writes the CR LF itself, as the next check
    // shows.
    ASSERT_TRUE(shopfile::Append(ListPath(), longest));
    EXPECT_EQ(ReadFile(ListPath()), longest + "\r\n");
    shopfile::ShoppingList list = shopfile::Load(ListPath(), SortBy::PartNumber);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].line, longest);
    EXPECT_EQ(list.entries[0].key, std::string(31, 'P'));
    shopfile::OrderFields back = shopfile::SplitLine(longest);
    EXPECT_EQ(back.partNumber, std::string(31, 'P'));
    EXPECT_EQ(back.quantity, "1234567");
    EXPECT_EQ(back.comment, std::string(254, 'c'));
    EXPECT_EQ(back.user, std::string(31, 'U'));
}

TEST_F(OrderTest, LoadReadsCrLfAndLfSkipsEmptyLinesAndTotalsTheQuantities) {
    // Mixes CR LF and bare LF endings, puts an empty line after each of the first two, and leaves
    // the last line without any ending. The parts are out of order so that the sort shows too.
    WriteFile(ListPath(),
              line("B", "2", "2024/01/01") + "\r\n\r\n" + line("A", "10", "2024/01/02") + "\n\n" +
                  line("C", "x3", "2024/01/03") + "\r\n" + line("D", "4 pcs", "2024/01/04"));
    shopfile::ShoppingList list = shopfile::Load(ListPath(), SortBy::PartNumber);
    EXPECT_EQ(keys(list), (std::vector<std::string>{"A\t10", "B\t2", "C\tx3", "D\t4 pcs"}));
    // The sum is 10 + 2 + 0 + 4: "x3" has no leading number, while "4 pcs" counts its leading 4.
    EXPECT_EQ(list.total, 16); // a quantity that is not a number counts 0
    for (const auto& entry : list.entries)
        EXPECT_EQ(entry.line.find('\r'), std::string::npos);
    // A list file that does not exist loads as an empty list, which is the normal state after an
    // archive has taken all the lines.
    EXPECT_TRUE(shopfile::Load(m_dir.file("missing.txt"), SortBy::Date).entries.empty());
}

TEST_F(OrderTest, SortIsStableAndFollowsTheLocalesCollation) {
    // The sort compares by the default locale, so the test fixes one. Plain byte order would put
    // "B-1" before "a-1", because capitals have the lower codes.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<std::string> file = {
        line("K-2", "1", "2024/02/01", "first K-2"),  line("a-1", "1", "2024/01/15"),
        line("K-2", "1", "2023/12/31", "second K-2"), line("B-1", "1", "2024/01/15", "later"),
        line("K-2", "1", "2024/01/15", "third K-2"),
    };
    // Joins the key used for sorting with the comment. The three K-2 lines share a part number, so
    // only their comments show whether the sort kept them in file order.
    auto comments = [](const shopfile::ShoppingList& list) {
        std::vector<std::string> out;
        for (const auto& entry : list.entries)
            out.push_back(entry.key + "|" + shopfile::SplitLine(entry.line).comment);
        return out;
    };
    // Equal part numbers stay in file order; "a" sorts before "B" as people read them.
    EXPECT_EQ(comments(shopfile::SortLines(file, SortBy::PartNumber)),
              (std::vector<std::string>{"a-1|", "B-1|later", "K-2|first K-2", "K-2|second K-2",
                                        "K-2|third K-2"}));
    // Dates are year first, so the order is chronological; the same date keeps file order.
    EXPECT_EQ(comments(shopfile::SortLines(file, SortBy::Date)),
              (std::vector<std::string>{"2023/12/31|second K-2", "2024/01/15|", "2024/01/15|later",
                                        "2024/01/15|third K-2", "2024/02/01|first K-2"}));
    // A line with fewer fields sorts by its last one.
    EXPECT_EQ(shopfile::SortKey("ONLY\t3", SortBy::Date), "3");
    // The default locale is shared by the whole process, so it is put back for the tests that run
    // after this one.
    QLocale::setDefault(QLocale::c());
}

TEST_F(OrderTest, TwoProcessesAppendingAtOnceLoseAndTearNoLine) {
    constexpr int LINES = 1000;
    // Makes the work for one child. Each line is filled with its writer's own letter and its
    // length varies with i % 50, so bytes of one writer landing inside the other's line would give
    // a text that the checks below do not find.
    auto writer = [this](char who) {
        return [this, who] {
            for (int i = 0; i < LINES; ++i) {
                std::string text = std::string(1, who) + std::to_string(i) + "\t1\t" +
                                   std::string(100 + i % 50, who) + "\t\t2024/01/02\tAnna";
                if (!shopfile::Append(ListPath(), text))
                    return false;
            }
            return true;
        };
    };
    // Set before the forks so that both children inherit the longer wait. They compete for one
    // lock 2000 times in all, and a single timeout would make a writer return false.
    shopfile::SetLockWait(10000);
    pid_t a = inChild(writer('a'));
    pid_t b = inChild(writer('b'));
    // Both children must have ended before the file is read, or the count could miss lines still
    // to be written.
    EXPECT_TRUE(childSucceeded(a));
    EXPECT_TRUE(childSucceeded(b));
    const std::string content = ReadFile(ListPath());
    std::vector<std::string> got = lines(content);
    ASSERT_EQ(got.size(), 2u * LINES);
    // 2000 lines and 2000 distinct lines together rule out duplicates. The loop after this then
    // looks up each expected text, so a torn line cannot stand in for a missing one.
    std::set<std::string> unique(got.begin(), got.end());
    EXPECT_EQ(unique.size(), 2u * LINES);
    for (char who : {'a', 'b'})
        for (int i = 0; i < LINES; ++i)
            EXPECT_TRUE(unique.count(std::string(1, who) + std::to_string(i) + "\t1\t" +
                                     std::string(100 + i % 50, who) + "\t\t2024/01/02\tAnna"))
                << who << i;
    // Every line ends in CR LF.
    std::size_t crlf = 0;
    for (std::size_t at = content.find("\r\n"); at != std::string::npos;
         at = content.find("\r\n", at + 2))
        ++crlf;
    EXPECT_EQ(crlf, 2u * LINES);
    // Compares the count of all LF bytes with the count of CR LF pairs. Equal numbers mean that no
    // line ends in a bare LF.
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 2 * LINES);
}

TEST_F(OrderTest, AnEditRacingAnAppendKeepsBoth) {
    // The page loaded the list, then another workstation appended: the edit keeps that line.
    WriteFile(ListPath(),
              line("A", "1", "2024/01/01") + "\r\n" + line("B", "1", "2024/01/01") + "\r\n");
    ASSERT_TRUE(shopfile::Append(ListPath(), line("NEW", "1", "2024/01/03")));
    // The line to change is named by its full old text and looked for in the file as it is now,
    // not by a row number from an earlier load. That is how the appended line survives.
    EXPECT_EQ(shopfile::ReplaceLine(ListPath(), line("A", "1", "2024/01/01"),
                                    line("A", "7", "2024/01/01")),
              shopfile::SaveResult::Saved);
    EXPECT_EQ(ReadFile(ListPath()), line("A", "7", "2024/01/01") + "\r\n" +
                                        line("B", "1", "2024/01/01") + "\r\n" +
                                        line("NEW", "1", "2024/01/03") + "\r\n");
    // The edit above changed A's quantity to 7, so its old text is no longer in the file. The
    // caller gets Missing, which is distinct from the Failed returned when the lock cannot be had.
    EXPECT_EQ(shopfile::ReplaceLine(ListPath(), line("A", "1", "2024/01/01"), std::nullopt),
              shopfile::SaveResult::Missing);

    // And at the same time: edits in this process while another one appends.
    constexpr int APPENDS = 400, EDITS = 150;
    shopfile::SetLockWait(10000);
    // The child only appends while the parent only edits. If an edit rewrote the file from content
    // read before it held the lock, some of the R lines would disappear.
    pid_t child = inChild([this] {
        for (int i = 0; i < APPENDS; ++i)
            if (!shopfile::Append(ListPath(), line("R" + std::to_string(i), "1", "2024/01/04")))
                return false;
        return true;
    });
    std::string current = line("B", "1", "2024/01/01");
    // Each edit must name the text the previous one wrote, so current moves along with it. The
    // quantity of B runs from 2 at i = 0 to 151 at i = 149.
    for (int i = 0; i < EDITS; ++i) {
        std::string next = line("B", std::to_string(i + 2), "2024/01/01");
        ASSERT_EQ(shopfile::ReplaceLine(ListPath(), current, next), shopfile::SaveResult::Saved);
        current = next;
    }
    EXPECT_TRUE(childSucceeded(child));
    std::vector<std::string> got = lines(ReadFile(ListPath()));
    // The three lines are A, B and NEW from the first half. The edits replace B in place and add
    // no lines, so only the 400 appends raise the count.
    ASSERT_EQ(got.size(), 3u + APPENDS);
    EXPECT_EQ(std::count(got.begin(), got.end(), current), 1);
    for (int i = 0; i < APPENDS; ++i)
        EXPECT_EQ(
            std::count(got.begin(), got.end(), line("R" + std::to_string(i), "1", "2024/01/04")),
            1);
}

TEST_F(OrderTest, WritersThatCannotHaveTheLockFailAndChangeNothing) {
    const std::string content = line("A", "1", "2024/01/01") + "\r\n";
    WriteFile(ListPath(), content);
    // With Counter at 4 the next archive would be SHOPPING.005, the file whose absence is checked
    // below.
    WriteIni("Shopping", "Counter", "4");
    {
        // Held until the closing brace, so all three kinds of writer meet a taken lock. The checks
        // after the block compare the list, the archive and the Counter with their state before
        // the attempts.
        ForeignLock other(ListPath());
        EXPECT_FALSE(shopfile::Append(ListPath(), line("B", "1", "2024/01/01")));
        EXPECT_EQ(shopfile::ReplaceLine(ListPath(), line("A", "1", "2024/01/01"), std::nullopt),
                  shopfile::SaveResult::Failed);
        EXPECT_FALSE(shopfile::Archive(ListPath(), lines(content), m_dir.file("KORA.INI")).ok);
    }
    EXPECT_EQ(ReadFile(ListPath()), content);
    EXPECT_FALSE(exists(m_dir.file("SHOPPING.005")));
    EXPECT_EQ(ReadIni("Shopping", "Counter"), "4");
}

TEST_F(OrderTest, ArchivesTakeTheNextFreeNumberAndOnlyTheLinesGiven) {
    struct Name {
        const char* path;
        int number;
        const char* archive;
    };
    // The number replaces the extension and is padded to at least three digits: 3 gives .003,
    // while 1000 keeps its four. A dot in a directory name, as in v1.2, is not taken for an
    // extension, so LIST simply gains .007.
    const Name names[] = {
        {"/tips/SHOPPING.TXT", 42, "/tips/SHOPPING.042"},
        {"/tips/SHOPPING.TXT", 3, "/tips/SHOPPING.003"},
        {"/home/u/.local/share/tecora/SHOPPING.TXT", 1, "/home/u/.local/share/tecora/SHOPPING.001"},
        {"/srv/v1.2/LIST", 7, "/srv/v1.2/LIST.007"},
        {"/tips/SHOPPING.TXT", 1000, "/tips/SHOPPING.1000"},
    };
    for (const Name& n : names)
        EXPECT_EQ(shopfile::ArchiveName(n.path, n.number), n.archive) << n.path;

    const std::string ini = m_dir.file("KORA.INI");
    const std::string printed =
        line("A", "1", "2024/01/01") + "\r\n" + line("B", "2", "2024/01/01") + "\r\n";
    // Counter 41: archive 042, Counter 42, and the list is gone.
    WriteFile(ListPath(), printed);
    // Counter holds the last number used, not the next one.
    WriteIni("Shopping", "Counter", "41");
    shopfile::ArchiveResult result = shopfile::Archive(ListPath(), lines(printed), ini);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.number, 42);
    EXPECT_EQ(ReadFile(m_dir.file("SHOPPING.042")), printed);
    EXPECT_EQ(ReadIni("Shopping", "Counter"), "42");
    EXPECT_FALSE(exists(ListPath()));

    // Another workstation's Counter was behind: 043 exists and is never replaced. A line
    // appended after the print stays in the list.
    WriteFile(m_dir.file("SHOPPING.043"), "someone else's\r\n");
    WriteFile(ListPath(), printed + line("LATE", "1", "2024/01/05") + "\r\n");
    // Counter is 42 now, so 43 is the first candidate. Its file exists, so the archive moves on to
    // 44 and stores that number in Counter.
    result = shopfile::Archive(ListPath(), lines(printed), ini);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.number, 44);
    // kept counts the lines that stay in the list because they were not among the lines passed in.
    // Here that is only LATE, and the list file remains because of it.
    EXPECT_EQ(result.kept, 1u);
    EXPECT_EQ(ReadFile(m_dir.file("SHOPPING.043")), "someone else's\r\n");
    EXPECT_EQ(ReadFile(m_dir.file("SHOPPING.044")), printed);
    EXPECT_EQ(ReadFile(ListPath()), line("LATE", "1", "2024/01/05") + "\r\n");
    EXPECT_EQ(ReadIni("Shopping", "Counter"), "44");
}

TEST_F(OrderTest, TheOrderingSystemIsAWebAddressOrAProgramWithArguments) {
    struct Case {
        const char* path;
        bool url;
        std::vector<std::string> argv;
    };
    const Case cases[] = {
        {"https://dealer.example/order?id=1", true, {}},
        {"  HTTP://dealer.example", true, {}},
        {"mailto:orders@dealer.example", true, {}},
        // Merely containing "http" does not make an address.
        {"/opt/order/run --url http://dealer.example",
         false,
         {"/opt/order/run", "--url", "http://dealer.example"}},
        {"C:\\ORDER\\ORDER.EXE /A", false, {"C:\\ORDER\\ORDER.EXE", "/A"}},
        {"\"/opt/my order/run\" \"a b\" c\\\"d e\\\\\\\\\"f g\"",
         false,
         {"/opt/my order/run", "a b", "c\"d", "e\\\\f g"}},
        {"order; rm -rf /", false, {"order;", "rm", "-rf", "/"}},
        {"   ", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        shopfile::OrderingLaunch launch = shopfile::ParseOrderingPath(c.path);
        EXPECT_EQ(launch.url, c.url);
        EXPECT_EQ(launch.argv, c.argv);
    }
    // The scheme comes back in lower case, so callers can compare it without folding the case
    // themselves.
    EXPECT_EQ(shopfile::ParseOrderingPath("HTTPS://x").scheme, "https");
}

// ---- the order form ----

TEST_F(OrderTest, OrderFormPagesFollowTheRealCapacity) {
    struct Case {
        std::size_t rows;
        ShopPageCapacity capacity;
        int pages;
    };
    // Each capacity is the rows on page 1, then the rows on each later page. With {10, 20}, 31
    // rows split into 10, 20 and 1, which makes three pages. When later pages hold no rows, as in
    // {10, 0}, the count stops at one page even though 25 rows do not fit.
    const Case cases[] = {
        {0, {10, 20}, 1},  {10, {10, 20}, 1}, // rows that fill page 1 exactly: no blank page
        {11, {10, 20}, 2}, {30, {10, 20}, 2},
        {31, {10, 20}, 3}, {5, {0, 20}, 2}, // page 1 holds only its heading
        {5, {0, 0}, 1},                     // no row fits anywhere: no division by zero
        {25, {10, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShopPageCount(c.rows, c.capacity), c.pages) << c.rows;
    // (1000 - 100) / 90 gives 10 rows. A row height of zero, or a top below the bottom, gives 0
    // instead of a division by zero or a negative count.
    EXPECT_EQ(RowsBetween(100, 1000, 90), 10);
    EXPECT_EQ(RowsBetween(100, 1000, 0), 0);
    EXPECT_EQ(RowsBetween(1000, 100, 10), 0);
}

class OrderFormTest : public OrderTest {
protected:
    // The two companies share no value, so each text found in the PDF belongs to one known field.
    // User name and account come out together as "Anna Berg (ACC-4711)".
    TSystemSettings Settings() {
        TSystemSettings s;
        plat::copyField(s.user.userName, "Anna Berg");
        plat::copyField(s.user.account, "ACC-4711");
        plat::copyField(s.yourCompany.name, "Berg Repairs");
        plat::copyField(s.yourCompany.city, "Bergtown");
        plat::copyField(s.yourCompany.fax, "FAX-111");
        plat::copyField(s.destinationCompany.name, "Kora Parts Depot");
        plat::copyField(s.destinationCompany.city, "Depotville");
        plat::copyField(s.destinationCompany.fax, "FAX-999");
        return s;
    }
    // Zero padding and the closing X keep one part number from being contained in another, as
    // "PN1" would be in "PN10". The test that looks for a second occurrence of each row depends on
    // this.
    std::vector<std::string> Rows(std::size_t n) {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < n; ++i) {
            char part[32];
            std::snprintf(part, sizeof part, "PN%04zuX", i);
            rows.push_back(std::string(part) + "\t1\tFUSE\t\t2024/01/02\tAnna");
        }
        return rows;
    }
    // Prints rows into a PDF and returns the text of each page.
    std::vector<std::string> Print(const std::vector<std::string>& rows) {
        // Kept in the member instead of a local so that a test can ask for Capacity() and
        // RowsPrinted() after the PDF is written. Each call replaces the previous printout.
        m_printout = std::make_unique<PrnShopOut>(
            "Parts Order", "01/02/2024", "REF-77", Settings(),
            std::vector<std::string>{"Part Number", "Quantity", "Description", "Comment", "Date",
                                     "User"},
            std::vector<int>{60, 30, 100, 100, 50, 50}, rows);
        fw::TPrinter printer;
        const std::string pdf = m_dir.file("order.pdf");
        EXPECT_TRUE(printer.printToPdf(*m_printout, pdf));
        // Reads the finished file back, so the tests check the text that really reached the PDF
        // and not what the printout meant to draw.
        QPdfDocument document;
        EXPECT_EQ(document.load(QString::fromStdString(pdf)), QPdfDocument::Error::None);
        std::vector<std::string> pages;
        for (int p = 0; p < document.pageCount(); ++p)
            pages.push_back(plat::fromQt(document.getAllText(p).text()));
        return pages;
    }
    std::unique_ptr<PrnShopOut> m_printout;
};

TEST_F(OrderFormTest, PrintsBothCompaniesTheHeadAndEveryRowOnceOverTwoPages) {
    // This print only serves to obtain a printout whose capacity can be read. The row counts below
    // derive from that capacity, so the test does not depend on fixed font or paper measures.
    Print(Rows(1));
    const ShopPageCapacity capacity = m_printout->Capacity();
    ASSERT_GT(capacity.first, 0);
    ASSERT_GT(capacity.other, capacity.first); // the head of page 1 takes its 15 lines

    // Exactly page 1 full: one page, no blank one.
    std::vector<std::string> pages = Print(Rows(static_cast<std::size_t>(capacity.first)));
    EXPECT_EQ(pages.size(), 1u);

    // Three rows more than page 1 holds, so that the second page has something to show.
    const std::size_t n = static_cast<std::size_t>(capacity.first) + 3;
    pages = Print(Rows(n));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(m_printout->RowsPrinted(), n);
    const std::string& first = pages[0];
    for (const char* text :
         {"Berg Repairs", "Bergtown", "FAX-111", "Kora Parts Depot", "Depotville", "FAX-999",
          "Ref. REF-77", "01/02/2024, Anna Berg (ACC-4711)", "Parts Order", "- 1 -", "Part Number"})
        EXPECT_NE(first.find(text), std::string::npos) << text;
    EXPECT_NE(pages[1].find("Parts Order"), std::string::npos);
    EXPECT_NE(pages[1].find("- 2 -"), std::string::npos);
    EXPECT_EQ(pages[1].find("Berg Repairs"), std::string::npos);
    // The pages are searched as one text, so a row printed at the foot of page 1 and again at the
    // top of page 2 is found twice and fails.
    const std::string all = first + pages[1];
    for (std::size_t i = 0; i < n; ++i) {
        char part[32];
        std::snprintf(part, sizeof part, "PN%04zuX", i);
        std::size_t at = all.find(part);
        ASSERT_NE(at, std::string::npos) << part;
        EXPECT_EQ(all.find(part, at + 1), std::string::npos) << part;
    }
}

// ---- the page ----

class ShoppingPageTest : public OrderTest {
protected:
    // Creates the page on first use, so a test can write the list and the settings beforehand.
    // Every call activates the page again, and tests rely on that to make it pick up files changed
    // since. The list path must be set before the first activation.
    ShoppingDialog& Page() {
        if (!m_page) {
            m_page = std::make_unique<ShoppingDialog>(Shell());
            m_page->SetListPath(ListPath());
            m_page->resize(800, 600);
        }
        m_page->Activate();
        return *m_page;
    }
    // Needs a page, so call Page() first; the same goes for Rows().
    bool Enabled(int id) { return m_page->control(id)->isEnabled(); }
    // Gives the part numbers in the order the page shows them, which can differ from the order in
    // the file.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (const auto& entry : m_page->List().Entries())
            out.push_back(entry.line.substr(0, entry.line.find('\t')));
        return out;
    }
    // The page was built on the fixture's shell, so it goes before the base class takes its own
    // parts down.
    void TearDown() override {
        m_page.reset();
        OrderTest::TearDown();
    }
    std::unique_ptr<ShoppingDialog> m_page;
};

TEST_F(ShoppingPageTest, ShowsTheSortedListItsTotalAndEnablesTheButtons) {
    WriteIni("Settings", "COMPANY1", "Berg Repairs");
    WriteFile(ListPath(), line("C", "3", "2024/01/01") + "\r\n" + line("A", "4", "2024/01/03") +
                              "\r\n" + line("B", "5", "2024/01/02") + "\r\n");
    ShoppingDialog& page = Page();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(page.itemText(IDC_TOTAL), "12");
    EXPECT_EQ(page.itemText(IDC_ACCOUNT_NUMBER), "ACC-4711");
    EXPECT_EQ(page.itemText(IDC_YOUR_NAME), "Berg Repairs");
    EXPECT_TRUE(Enabled(IDC_ERASE_ALL));
    EXPECT_FALSE(Enabled(IDC_ORDERING_SYSTEM));
    // The list highlights its first row; erasing the only line leaves none and no button.
    EXPECT_TRUE(Enabled(IDC_ERASE_LINE));
    EXPECT_TRUE(Enabled(IDC_EDIT_LINE));
    char cell[64];
    // Rows and columns count from 0: row 1 of the sorted list is B, and column 2 is the
    // description.
    page.List().GetCellText(1, 2, cell, sizeof cell);
    EXPECT_STREQ(cell, "DESC B");

    // Moving the radio mark and telling the page about it are separate steps here, so the test
    // sends the command itself. By date the order is C, B, A, the reverse of the order by part.
    page.checkRadioButton(IDC_SORT_BY_PART, IDC_SORT_BY_DATE, IDC_SORT_BY_DATE);
    fw::dispatchCommand(&page, fw::Command{IDC_SORT_BY_DATE, 0, nullptr, 0});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"C", "B", "A"}));
    page.List().SetSelectedRow(0);
    fw::dispatchCommand(&page,
                        fw::Command{IDC_ORDER_LINES, ui::TListViewer::SelChange, nullptr, 0});
    EXPECT_TRUE(Enabled(IDC_ERASE_LINE));
    EXPECT_TRUE(Enabled(IDC_EDIT_LINE));
}

TEST_F(ShoppingPageTest, EraseLineAsksSavesAndHighlightsTheRowThatTookItsPlace) {
    WriteFile(ListPath(), line("A", "1", "2024/01/01") + "\r\n" + line("B", "2", "2024/01/01") +
                              "\r\n" + line("C", "3", "2024/01/01") + "\r\n");
    ShoppingDialog& page = Page();
    // Row 1 is B. The first attempt is answered with No and must leave all three rows.
    page.List().SetSelectedRow(1);
    m_boxAnswer = fw::IDNO;
    page.EraseLine();
    EXPECT_EQ(Rows().size(), 3u);
    m_boxAnswer = fw::IDYES;
    page.EraseLine();
    EXPECT_EQ(m_messages.back(), "Do you really want to erase this item?");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "C"}));
    // C moved up into row 1, so the highlight stays at the same index. The total falls from 6 to 4
    // with B's quantity of 2.
    EXPECT_EQ(page.List().GetSelectedRow(), 1);
    EXPECT_EQ(page.Total(), 4);
    EXPECT_EQ(ReadFile(ListPath()),
              line("A", "1", "2024/01/01") + "\r\n" + line("C", "3", "2024/01/01") + "\r\n");
    page.EraseLine(); // the last row: none is highlighted after it
    EXPECT_EQ(page.List().GetSelectedRow(), -1);
    EXPECT_EQ(ReadFile(ListPath()), line("A", "1", "2024/01/01") + "\r\n");
}

TEST_F(ShoppingPageTest, EditLineRunsThePartDialogWithoutAppendingAndSavesTheLine) {
    const std::string old = "123456711\t2\tFUSE 2A\tkeep\t2023/05/06\t" + std::string(20, 'U');
    WriteFile(ListPath(), old + "\r\n" + line("Z", "1", "2024/01/01") + "\r\n");
    ShoppingDialog& page = Page();
    page.List().SetSelectedRow(0);
    // Stands in for the user while the dialog is open: it checks what the dialog was filled with,
    // types the new values and closes it with OK. The old user and date must already be there,
    // since they are saved back unchanged.
    m_answer = [](QDialog& d) -> std::optional<int> {
        auto& dialog = dynamic_cast<PartsOrder&>(d);
        EXPECT_FALSE(dialog.Append());
        EXPECT_EQ(dialog.itemText(IDC_ORDER_USER), std::string(20, 'U'));
        EXPECT_EQ(dialog.itemText(IDC_ORDER_DATE), "2023/05/06");
        // The new part number has to be in place before LookUp runs. The description saved
        // afterwards is "FUSE 2A T" instead of "FUSE 2A".
        dialog.setItemText(IDC_PART_NUMBER, "1-234-567-12");
        dialog.setItemText(IDC_QUANTITY, "5");
        dialog.LookUp();
        return int(fw::IDOK);
    };
    page.EditLine();
    // The part number keeps its hyphens because an edited line is not normalised the way a new one
    // is.
    const std::string edited =
        "1-234-567-12\t5\tFUSE 2A T\tkeep\t2023/05/06\t" + std::string(20, 'U');
    EXPECT_EQ(page.List().Entries()[0].line, edited);
    EXPECT_EQ(page.List().Entries()[0].key, "123456711"); // its place until the next load
    // The total follows the edit without a reload: 5 for the edited line plus 1 for Z, where it
    // was 3 before.
    EXPECT_EQ(page.Total(), 6);
    EXPECT_EQ(ReadFile(ListPath()), edited + "\r\n" + line("Z", "1", "2024/01/01") + "\r\n");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ShoppingPageTest, ThePartsMenusOrderingCommandEditsTheHighlightedLine) {
    // Uses a fresh enabler for each question, so an earlier answer cannot carry over. m_page is
    // read at the time of the call, so the lambda may be defined before the page exists.
    auto enabled = [this] {
        fw::TCommandEnabler ce(CM_PART_ORDER);
        fw::routeCommandEnable(m_page.get(), ce);
        return ce.isEnabled();
    };
    WriteFile(ListPath(), "");
    Page();
    EXPECT_FALSE(enabled()); // no line to edit

    WriteFile(ListPath(), line("A", "1", "2024/01/01") + "\r\n");
    // The same page object is activated again and now shows the line written after the first
    // activation.
    ShoppingDialog& page = Page();
    page.List().SetSelectedRow(0);
    // Records one value for each dialog opened. Comparing with {false} therefore checks both that
    // exactly one dialog appeared and that it was not in append mode.
    std::vector<bool> appends;
    m_answer = [&appends](QDialog& d) -> std::optional<int> {
        appends.push_back(dynamic_cast<PartsOrder&>(d).Append());
        return int(fw::IDCANCEL);
    };
    EXPECT_TRUE(enabled());
    EXPECT_TRUE(fw::dispatchCommand(&page, fw::Command{CM_PART_ORDER, 0, nullptr, 0}));
    EXPECT_EQ(appends, std::vector<bool>{false}); // the line's own dialog, not a new line
}

TEST_F(ShoppingPageTest, EraseAllArchivesWhatWasShownAndKeepsLinesAppendedSince) {
    WriteIni("Shopping", "Counter", "41");
    WriteFile(ListPath(), line("A", "1", "2024/01/01") + "\r\n");
    ShoppingDialog& page = Page();
    m_boxAnswer = fw::IDNO;
    page.EraseAll();
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(ReadFile(ListPath()), line("A", "1", "2024/01/01") + "\r\n");

    // Appended behind the page's back: the page still shows only A, so only A may go into the
    // archive.
    ASSERT_TRUE(shopfile::Append(ListPath(), line("LATE", "1", "2024/01/02")));
    m_boxAnswer = fw::IDYES;
    page.EraseAll();
    EXPECT_EQ(m_messages.back(), "Do you really want to erase all the items?");
    EXPECT_EQ(ReadFile(m_dir.file("SHOPPING.042")), line("A", "1", "2024/01/01") + "\r\n");
    EXPECT_EQ(ReadIni("Shopping", "Counter"), "42");
    // The page shows the list again as it stands after the archive, so the line it had not known
    // about now appears.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"LATE"}));
}

TEST_F(ShoppingPageTest, PrintingThenErasingArchivesOnlyThePrintedLines) {
    WriteFile(ListPath(),
              line("A", "1", "2024/01/01") + "\r\n" + line("B", "1", "2024/01/01") + "\r\n");
    ShoppingDialog& page = Page();
    ASSERT_TRUE(shopfile::Append(ListPath(), line("LATE", "1", "2024/01/02")));
    const std::string pdf = m_dir.file("printed.pdf");
    // The page prints through the shell's own printer, so sending that one to a PDF file
    // beforehand is enough to catch the output.
    fw::TPrinter& printer = *Shell().Printer();
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(QString::fromStdString(pdf));
    // Accepts the print dialog as it stands, which keeps the PDF settings made above, and cancels
    // any other dialog.
    m_answer = [](QDialog& d) -> std::optional<int> {
        return dynamic_cast<QPrintDialog*>(&d) != nullptr ? int(QDialog::Accepted)
                                                          : int(fw::IDCANCEL);
    };
    page.setItemText(IDC_REFERENCE, "R-1");
    m_boxAnswer = fw::IDYES;
    page.Print();
    EXPECT_TRUE(exists(pdf));
    // This test sets no Counter, so numbering starts at 001. LATE was appended after the page
    // loaded and is not in the archive, although it was in the file before printing began.
    EXPECT_EQ(ReadFile(m_dir.file("SHOPPING.001")),
              line("A", "1", "2024/01/01") + "\r\n" + line("B", "1", "2024/01/01") + "\r\n");
    EXPECT_EQ(ReadFile(ListPath()), line("LATE", "1", "2024/01/02") + "\r\n");
}

TEST_F(ShoppingPageTest, ProgramsStartWithTheirArgumentsAndNoShell) {
    // Run by a shell, the quotes would not keep the blank and the semicolon in one argument.
    const std::string target = m_dir.file("a b;c");
    WriteIni("Path", "ORDAPath", "/usr/bin/touch \"" + target + "\"");
    ShoppingDialog& page = Page();
    EXPECT_TRUE(Enabled(IDC_ORDERING_SYSTEM));
    page.OrderingSystem();
    // The program runs on its own after OrderingSystem() returns, so the test polls for the file,
    // for about two seconds at most.
    for (int i = 0; i < 200 && !exists(target); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(exists(target));
    // Had the argument been split at its blank, touch would have created a file called "a".
    EXPECT_FALSE(exists(m_dir.file("a")));
    EXPECT_TRUE(m_messages.empty());

    WriteIni("Path", "ORDAPath", m_dir.file("no-such-program"));
    // Calling Page() again activates the page, so the launch uses the path just written. The
    // failed start shows up as exactly one message box.
    Page().OrderingSystem();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "There is no support for this action on your PC");
}

} // namespace
} // namespace order_test
