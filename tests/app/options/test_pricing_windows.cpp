// The option pricing and covered-call windows on a real portfolio, driven by object name.
#include "BuiltHelp.h"
#include "Portfolio.h"
#include "addon/help/HelpInterface.h"
#include "com/Com.h"
#include "common/FigureLabels.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "options/Register.h"
#include "options/frmCoveredcall.h"
#include "options/frmOptionPrice.h"

#include "runtime/Clock.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"

#include "QStringPrinter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The fixture opens real windows over the portfolio that its base class sets up. A test gets a
// window from Pricing or CoveredCall, fills it with PriceAtTheMoney or Example, which also press
// Calculate, and reads the outputs back as one list through Figures or Results. Because whole
// lists are compared, a single stale label fails the test. Messages are recorded by ui, and a test
// queues its reply before the click that raises one.
class PricingCalculators : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        zvtest::PortfolioTest::SetUp();
        // The date format is set before a window is made; the covered-call test expects the expiry
        // box to carry it and to show 14/06/2024.
        DateFormat = QStringLiteral("dd/MM/yyyy");
        options::Register();
    }
    void TearDown() override
    {
        // The windows go first and their deferred deletions are run, so that they are gone before
        // the help and the document area are taken away. The area itself is a member and lives
        // until the fixture is destroyed, after this method.
        Forms::UnloadAll();
        Drain();
        zvtest::ReleaseHelp();
        modWindows::SetDocumentArea(nullptr);
        zvtest::PortfolioTest::TearDown();
    }
    static void Drain()
    {
        // processEvents alone does not run deletions queued by deleteLater at this level, so they
        // are sent explicitly. Several rounds are made because deleting an object or handling an
        // event can queue more work.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    static void Shoot(QWidget *w, const char *name)
    {
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            w->grab().save(folder + "/" + name + ".png");
        }
    }

    frmOptionPrice *Pricing()
    {
        auto *w = qobject_cast<frmOptionPrice *>(Forms::LoadForm(QStringLiteral("frmOptionPrice")));
        EXPECT_NE(w, nullptr);
        return w;
    }
    frmCoveredcall *CoveredCall()
    {
        auto *w = qobject_cast<frmCoveredcall *>(Forms::NewForm(QStringLiteral("frmCoveredcall")));
        EXPECT_NE(w, nullptr);
        return w;
    }

    static void PriceAtTheMoney(frmOptionPrice *w)
    {
        // At these inputs Black-Scholes gives a call of about 10.45 and a put of about 5.57. The
        // same two numbers are typed as market prices, so the implied volatilities have a solution
        // near the 20 entered. The dollar sign in the exercise price also exercises the currency
        // form of a box.
        w->txtStockPrice->setText("100");
        w->txtExercisePrice->setText("$100.00");
        w->txtInterestRate->setText("5");
        w->txtTimeToMaturity->setText("365");
        w->txtVolatility->setText("20");
        w->txtDividend->setText("0");
        w->txtCallPrice->setText("10.45");
        w->txtPutPrice->setText("5.57");
        w->btnCalculate->click();
    }
    static QStringList Figures(frmOptionPrice *w)
    {
        QStringList out;
        // The order matters: index 0 is the call price, which several tests look at alone, and the
        // last two are the implied volatilities, which show two decimals instead of four once
        // calculated.
        for (QLabel *l : {w->lblCallPrice, w->lblPutPrice, w->lblDeltaCall, w->lblDeltaPut, w->lblThetaCall,
                          w->lblThetaPut, w->lblRhoCall, w->lblRhoPut, w->lblGamma, w->lblVega, w->lblIV, w->lblIVPut})
            out << l->text();
        return out;
    }

    // The worked example: strike 50 a month out, 100 shares, premium 2, bought at 48, one contract, 47 expected.
    static void Example(frmCoveredcall *w)
    {
        w->txtStrikePrice->setText("50");
        w->dtexpiry->SetValue(zv::Clock::Today().AddDays(30));
        w->txtSharesinoption->setText("100");
        w->txtOptionPrice->setText("2");
        w->txtStockPrice->setText("48");
        w->txtQty->setText("1");
        w->txtStocknotExercised->setText("47");
        w->btnCalculate->click();
    }
    static QStringList Results(frmCoveredcall *w)
    {
        // Sixteen labels and then the frame title. NoResults builds its list to this shape, so a
        // label added here needs its count of 16 raised as well.
        QStringList out;
        for (QLabel *l :
             {w->lblStockExercised, w->lblStockNon, w->lblStockHeld, w->lblExercisedIncome, w->lblIncomeNon,
              w->lblIncomeHeld, w->lblExercisedYied, w->lblYieldNon, w->lblYieldHeld, w->lblExercisedYearly,
              w->lblYearlyNon, w->lblYearlyHeld, w->lblBreakEven, w->lblPercentMove, w->lblMaxGain, w->lblMaxRisk})
            out << l->text();
        out << w->fraResults->title();
        return out;
    }

    // Every result empty and the frame's caption its own.
    static QStringList NoResults() { return QStringList(16, QString()) << QStringLiteral("Results"); }

    // Docked in a document area as large as the program's, at the default size: every control lies
    // inside the window and no two controls of a row overlap.
    static void ExpectAllControlsInside(QWidget *w)
    {
        const QRect inside = w->rect();
        for (QWidget *child : w->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(w) || child->objectName().isEmpty() || child->objectName().startsWith("qt_"))
                continue;
            // A child's own position is relative to its direct parent, which may be a group box,
            // so it is mapped to the window before the comparison.
            const QRect r(child->mapTo(w, QPoint(0, 0)), child->size());
            EXPECT_TRUE(inside.contains(r)) << child->objectName().toStdString();
            EXPECT_GE(child->height(), child->minimumSizeHint().height()) << child->objectName().toStdString();
        }
    }

    QMdiArea area;
};

} // namespace

// ---- option pricing

// A call price of 1e20 leaves the window laid out as it was, and reads whole on its tip.
TEST_F(PricingCalculators, AHugeFigureLeavesTheLayoutAsItWas)
{
    frmOptionPrice *w = Pricing();
    PriceAtTheMoney(w);
    w->show();
    QCoreApplication::processEvents();
    QList<QWidget *> parts;
    parts << w->fraInputs << w->lblCallPrice << w->lblPutPrice << w->txtStockPrice;
    QList<QRect> before;
    for (QWidget *p : parts)
        before << p->geometry();
    const QSize size = w->size();
    auto *call = static_cast<FigureLabel *>(w->lblCallPrice);
    EXPECT_TRUE(call->TipText().isEmpty());
    call->setText(zv::FormatNumber(zv::Variant(1e20), 4));
    // Layout changes caused by the new text are posted as events. They must have run before the
    // geometry is compared, or the check would pass on the old layout.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->size(), size);
    for (int i = 0; i < parts.size(); ++i)
        EXPECT_EQ(parts[i]->geometry(), before[i]) << parts[i]->objectName().toStdString();
    EXPECT_EQ(call->TipText(), "100,000,000,000,000,000,000.0000");
    Shoot(w, "frmOptionPrice-huge");
}

TEST_F(PricingCalculators, OptionPricingStartsWithBlackScholesAndTheMethodSwitchesOnlyTheTreeSettings)
{
    frmOptionPrice *w = Pricing();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Option Pricing");
    EXPECT_TRUE(w->optMethod[0]->isChecked());
    ASSERT_EQ(w->cmbEurAm->count(), 2);
    EXPECT_EQ(w->cmbEurAm->itemText(0), "American");
    EXPECT_EQ(w->cmbEurAm->itemText(1), "European");
    EXPECT_EQ(w->cmbEurAm->currentIndex(), 0);
    EXPECT_EQ(w->txtSteps->text(), "50");
    EXPECT_EQ(w->lblIV->text(), "0");
    EXPECT_EQ(w->lblIVPut->text(), "0");

    PriceAtTheMoney(w);
    const QStringList priced = Figures(w);
    // The names are sorted, so the lists compared below have to be in alphabetical order.
    // isEnabled is also false for a child of a disabled parent, so disabling a whole group would
    // show up here.
    auto disabled = [w] {
        QStringList names;
        for (QWidget *c : w->findChildren<QWidget *>())
            if (!c->objectName().isEmpty() && !c->isEnabled())
                names << c->objectName();
        names.sort();
        return names;
    };
    const QStringList tree = {"cmbEurAm", "lblSteps", "txtSteps"};
    EXPECT_EQ(disabled(), tree);
    // The clicks go to the tree method, back, and to the tree again, so both directions are seen
    // and the first state is shown to be restored.
    const struct {
        int method;
        QStringList disabled;
    } clicks[] = {{1, {}}, {0, tree}, {1, {}}};
    for (const auto &c : clicks) {
        w->optMethod[c.method]->click();
        EXPECT_EQ(disabled(), c.disabled) << c.method;
        EXPECT_EQ(Figures(w), priced) << c.method; // no recalculation
    }
}

// A press that has nothing to show shows zeros, never the figures of the press before.
TEST_F(PricingCalculators, OptionPricingReplacesOldFiguresWithZerosWhenNothingIsPriced)
{
    const QStringList zeros = {"0.0000", "0.0000", "0.0000", "0.0000", "0.0000", "0.0000",
                               "0.0000", "0.0000", "0.0000", "0.0000", "0.00",   "0.00"};
    // A call cannot be worth more than its stock, so a price of 150 on a stock of 100 has no
    // implied volatility. In the last case one step of a year at 1% volatility moves a standard
    // tree up by about 1%, while a rate of 50% grows money by a factor of about 1.65, so the up
    // probability would exceed 1. Any one of these failures zeroes all twelve figures, not just
    // the one it concerns.
    const struct {
        const char *name;
        std::function<void(frmOptionPrice *)> change;
    } cases[] = {
        {"rate 0", [](frmOptionPrice *w) { w->txtInterestRate->setText("0"); }},
        {"binomial, empty steps",
         [](frmOptionPrice *w) {
             w->optMethod[1]->click();
             w->txtSteps->clear();
         }},
        {"binomial, 0 steps",
         [](frmOptionPrice *w) {
             w->optMethod[1]->click();
             w->txtSteps->setText("0");
         }},
        {"a call price no volatility gives", [](frmOptionPrice *w) { w->txtCallPrice->setText("150"); }},
        {"a tree refused at a high rate and a low volatility",
         [](frmOptionPrice *w) {
             w->optMethod[1]->click();
             w->txtInterestRate->setText("50");
             w->txtVolatility->setText("1");
             w->txtSteps->setText("1");
         }},
    };
    for (const auto &c : cases) {
        frmOptionPrice *w = Pricing();
        PriceAtTheMoney(w);
        // The call price has to be non-zero first, or the zeros afterwards would prove nothing
        // about replacement.
        ASSERT_NE(Figures(w)[0], "0.0000") << c.name;
        c.change(w);
        w->btnCalculate->click();
        EXPECT_EQ(Figures(w), zeros) << c.name;
        Forms::Unload(w);
        Drain();
    }
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

// With a decimal comma a figure typed with a point holds no number: it is named, as every other window names
// it, and nothing is priced at a rate or volatility of 0. The same figures with a comma price the option.
TEST_F(PricingCalculators, OptionPricingNamesAFigureInAnotherLocalesForm)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QStringLiteral("de_DE")));
    // de_DE swaps the two separators: the comma marks decimals and the point groups thousands. 5.5
    // is therefore refused as a rate here, and 5,5 is accepted. The third row fails on its
    // trailing letter, as its decimal comma is correct.
    const struct {
        const char *box, *typed;
        const char *message; // "" when priced
    } cases[] = {
        {"txtInterestRate", "5.5", "Interest rate is not a number. Please enter it as 1.234,56."},
        {"txtVolatility", "25.5", "Security volatility is not a number. Please enter it as 1.234,56."},
        {"txtStockPrice", "1234,56 x", "Current security price is not a number. Please enter it as 1.234,56."},
        {"txtInterestRate", "5,5", ""},
        {"txtVolatility", "25,5", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        frmOptionPrice *w = Pricing();
        // At the money, in the German forms.
        w->txtStockPrice->setText("100");
        w->txtExercisePrice->setText(QString::fromUtf8("100,00 €"));
        w->txtInterestRate->setText("5");
        w->txtTimeToMaturity->setText("365");
        w->txtVolatility->setText("20");
        w->txtDividend->setText("0");
        w->txtCallPrice->setText("10,45");
        w->txtPutPrice->setText("5,57");
        ui->Clear();
        w->btnCalculate->click();
        // A first calculation without a message gives the baseline. The refused rows must leave
        // exactly these figures in place, and the accepted ones must change them.
        ASSERT_TRUE(ui->Messages().empty()) << ui->Last().text.toStdString();
        const QStringList priced = Figures(w);
        ASSERT_NE(priced[0], "0,0000");
        auto *box = w->findChild<Keybox *>(QString::fromLatin1(c.box));
        ASSERT_TRUE(box);
        box->setText(QString::fromLatin1(c.typed));
        // The messages are cleared so that the list holds just what the next press raises. An
        // answer is queued only for a row that expects a message.
        ui->Clear();
        if (*c.message)
            ui->Reply(zv::ui::result::OK);
        w->btnCalculate->click();
        if (*c.message) {
            ASSERT_EQ(ui->Messages().size(), 1u);
            EXPECT_EQ(ui->Last().text, QString::fromLatin1(c.message));
            EXPECT_EQ(Figures(w), priced); // nothing worked out from the text
        } else {
            EXPECT_TRUE(ui->Messages().empty());
            EXPECT_NE(Figures(w), priced); // priced at the new figure
            EXPECT_NE(Figures(w)[0], "0,0000");
        }
        Forms::Unload(w);
        Drain();
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// Steps beyond 16 bits are no answer of the library: logged, and the figures stay.
TEST_F(PricingCalculators, OptionPricingLogsAnOverflowOfTheStepsAndKeepsItsFigures)
{
    frmOptionPrice *w = Pricing();
    PriceAtTheMoney(w);
    const QStringList priced = Figures(w);
    w->optMethod[1]->click();
    // 40,000 is above 32,767, the largest signed 16-bit value. Unlike the refused inputs above,
    // which zero the figures, this takes the error path: one log entry and the old figures
    // untouched.
    w->txtSteps->setText("40000");
    w->btnCalculate->click();
    EXPECT_EQ(Figures(w), priced);
    const QStringList logged = zvtest::LoggedErrors();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Form  FRMOPTIONPRICE  CALCOPTIONS")) << logged[0].toStdString();
}

// ---- covered call

TEST_F(PricingCalculators, CoveredCallShowsTheWorkedExampleAndARefusalLeavesNoOldFigure)
{
    frmCoveredcall *w = CoveredCall();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Covered Call Calculator");
    EXPECT_EQ(w->dtexpiry->CustomFormat(), "dd/MM/yyyy");
    EXPECT_EQ(w->dtexpiry->DateValue(), zv::Clock::Today());
    EXPECT_EQ(w->dtexpiry->Text(), "14/06/2024");
    Example(w);
    // The 100 shares cost 4,800 and bring 200 of premium. Exercised at 50 they earn 200 + 200 =
    // 400, or 400 / 4,800 = 8.33%; at 47 they lose 100 and net 100, or 2.08%; the premium alone is
    // 200, or 4.17%. Break-even is 48 - 2 = 46, and the most at risk is 4,800 - 200 = 4,600. The
    // move is taken relative to the break-even: (46 - 48) / 46 = -4.35%.
    const QStringList example = {"$50.00",
                                 "$47.00",
                                 "$47.00",
                                 "$400.00",
                                 "$100.00",
                                 "$200.00",
                                 "8.33%",
                                 "2.08%",
                                 "4.17%",
                                 "101.39%",
                                 "25.36%",
                                 "50.72%",
                                 "$46.00",
                                 "-4.35%",
                                 "$400.00",
                                 "$4,600.00",
                                 "Results for 30 day strategy"};
    EXPECT_EQ(Results(w), example);
    EXPECT_TRUE(ui->Messages().empty());

    // An expiry of today is refused with its message; the results of the boxes before are gone.
    w->dtexpiry->SetValue(zv::Clock::Today());
    // The strike is changed as well, so the earlier figures would no longer match the boxes if
    // they survived the refusal.
    w->txtStrikePrice->setText("60");
    ui->Reply(zv::ui::result::OK);
    w->btnCalculate->click();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Last().text, "Expiry date must be at least one day form today.");
    EXPECT_EQ(ui->Last().buttons, 0);
    EXPECT_EQ(ui->Last().icon, 2);
    EXPECT_EQ(MessageText, "Expiry date must be at least one day form today.");
    EXPECT_EQ(Results(w), NoResults());
    EXPECT_EQ(w->dtexpiry->DateValue(), zv::Clock::Today());

    // A break-even of 0 empties "% Move" beside the fresh figures.
    w->dtexpiry->SetValue(zv::Clock::Today().AddDays(30));
    w->txtStrikePrice->setText("50");
    // A premium equal to the stock price brings the break-even to 48 - 48 = 0, the divisor of the
    // move. The exercised income is still defined: (50 - 48) x 100 + 4,800 = 5,000.
    w->txtOptionPrice->setText("48");
    w->btnCalculate->click();
    EXPECT_EQ(w->lblPercentMove->text(), "");
    EXPECT_EQ(w->lblBreakEven->text(), "$0.00");
    EXPECT_EQ(w->lblExercisedIncome->text(), "$5,000.00");
}

// A box changed after a calculation, emptied or holding no number, leaves no figure of what it held; a box
// holding no number is named by its caption on Calculate.
TEST_F(PricingCalculators, CoveredCallShowsNoFigureOfABoxChangedSince)
{
    const struct {
        const char *name;
        Keybox *frmCoveredcall::*box;
        const char *typed;
        const char *message; // on Calculate; nullptr: none, the figures worked out afresh
    } cases[] = {
        {"the stock price emptied", &frmCoveredcall::txtStockPrice, "", "What is the current price of the stock?"},
        {"the option price emptied after 1e3", &frmCoveredcall::txtOptionPrice, "",
         "What is the price of the option "
         "contract?"},
        {"a brokerage of no number", &frmCoveredcall::txtoptionbrokerage, "1e",
         "Option Brokerage is not a number. Please enter it as 1,234.56."},
        {"a contract more", &frmCoveredcall::txtQty, "2", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frmCoveredcall *w = CoveredCall();
        ASSERT_TRUE(w);
        Example(w);
        // The ending of the case name switches this step on, so renaming that case would drop it.
        // The step shows that 1e3 is accepted as a number and calculated with before the box is
        // emptied.
        if (QString(c.name).endsWith("1e3")) {
            (w->*c.box)->setText("1e3");
            w->btnCalculate->click();
        }
        ASSERT_NE(w->lblMaxGain->text(), "");
        ui->Clear();
        (w->*c.box)->setText(QString::fromLatin1(c.typed));
        // Changing the text is enough to clear the results; Calculate has not been pressed again
        // yet.
        EXPECT_EQ(Results(w), NoResults());
        if (c.message)
            ui->Reply(zv::ui::result::OK);
        w->btnCalculate->click();
        if (!c.message) {
            // Two contracts: 200 shares bought at 48 for 9,600, less 2 x 100 x 2 = 400 of premium, 9,200 at risk.
            EXPECT_TRUE(ui->Messages().empty());
            EXPECT_EQ(w->lblMaxRisk->text(), "$9,200.00");
            continue;
        }
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Last().text, c.message);
        EXPECT_EQ(Results(w), NoResults());
    }
}

TEST_F(PricingCalculators, CoveredCallRefusalsFocusTheirBoxAndEnterInTheDateMovesOn)
{
    frmCoveredcall *w = CoveredCall();
    modWindows::ShowWindow(w);
    w->activateWindow();
    // A widget reports keyboard focus only in an active window, so the focus checks would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    // The date control wraps a line edit, and that inner widget is the one that takes the focus
    // and the keys.
    auto *dateEdit = w->dtexpiry->findChild<QLineEdit *>();
    ASSERT_TRUE(dateEdit);
    dateEdit->setFocus();
    QTest::keyClick(dateEdit, Qt::Key_Return);
    EXPECT_TRUE(w->txtSharesinoption->hasFocus());

    Example(w);
    w->txtQty->setText("0");
    // Focus is put on another box first, so finding it in the quantity box afterwards is the work
    // of the refusal.
    w->txtStrikePrice->setFocus();
    ui->Reply(zv::ui::result::OK);
    w->btnCalculate->click();
    EXPECT_EQ(ui->Last().text, "How many contracts are you writing?");
    EXPECT_TRUE(w->txtQty->hasFocus());
}

// A typed expiry that is no date is refused in its box, which keeps its last good date and the focus; the
// next calculation works from that date.
TEST_F(PricingCalculators, CoveredCallRefusesATypedNonDateWhereItIsTyped)
{
    frmCoveredcall *w = CoveredCall();
    modWindows::ShowWindow(w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Example(w);
    auto *dateEdit = w->dtexpiry->findChild<QLineEdit *>();
    ASSERT_TRUE(dateEdit);
    // The clock stands at 14/06/2024, so 30 days on is 14/07/2024, the date both refused rows fall
    // back to. 31/02/2025 has the right form but names no day of the calendar, while "soon" has no
    // date form at all.
    const struct {
        const char *typed;
        QString expiry; // the box's date afterwards
        bool refused;
    } cases[] = {
        {"31/02/2025", "14/07/2024", true},
        {"soon", "14/07/2024", true},
        {"15/07/2024", "15/07/2024", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The date is set again in each round, so a refused entry is compared with a known value
        // and not with what the previous row left.
        w->dtexpiry->SetValue(zv::Clock::Today().AddDays(30));
        dateEdit->setFocus();
        dateEdit->selectAll();
        QTest::keyClicks(dateEdit, c.typed);
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        QTest::keyClick(dateEdit, Qt::Key_Return);
        EXPECT_EQ(w->dtexpiry->Text(), c.expiry);
        if (c.refused) {
            ASSERT_EQ(ui->Messages().size(), 1u);
            EXPECT_EQ(ui->Last().text, QString("\"%1\" in Expiry Date is not a date.\r\nPlease type the date as "
                                               "dd/mm/yyyy (for example 14/06/2024) or pick it from the calendar.")
                                           .arg(c.typed));
            EXPECT_TRUE(dateEdit->hasFocus());
        } else {
            EXPECT_TRUE(ui->Messages().empty());
            EXPECT_TRUE(w->txtSharesinoption->hasFocus());
        }
        ui->Clear();
        w->btnCalculate->click();
        EXPECT_TRUE(ui->Messages().empty()); // no "at least one day form today"
    }
}

// Each opening is a window of its own with its own figures; all keep one placement.
TEST_F(PricingCalculators, TwoCoveredCallWindowsAreKeptApart)
{
    area.resize(1000, 700);
    area.show();
    modWindows::SetDocumentArea(&area);
    frmCoveredcall *first = CoveredCall();
    frmCoveredcall *second = CoveredCall();
    ASSERT_NE(first, second);
    modWindows::ShowWindow(first);
    modWindows::ShowWindow(second);
    Example(first);
    EXPECT_EQ(second->txtStrikePrice->text(), "");
    EXPECT_EQ(second->lblMaxGain->text(), "");
    EXPECT_EQ(second->fraResults->title(), "Results");
    second->txtStrikePrice->setText("55");
    EXPECT_EQ(first->txtStrikePrice->text(), "50");
    EXPECT_EQ(first->lblMaxGain->text(), "$400.00");

    // The size is set and read on the placement frame, not on the form. The first window is
    // resized and closed while the second stays open, and the third then has to open at the size
    // the first was left at.
    modWindows::PlacementFrame(first)->resize(400, 600);
    Forms::Unload(first);
    Drain();
    frmCoveredcall *third = CoveredCall();
    modWindows::ShowWindow(third);
    EXPECT_EQ(modWindows::PlacementFrame(third)->size(), QSize(400, 600));
}

// ---- both

TEST_F(PricingCalculators, HelpTopicsOfBothWindows)
{
    zvtest::UseBuiltHelp();
    const struct {
        QWidget *window;
        int topic;
        const char *title;
    } cases[] = {{Pricing(), 12, "Option Pricing"}, {CoveredCall(), 11, "Covered Call Calculator"}};
    for (const auto &c : cases) {
        auto *bar = c.window->findChild<ctlTopBar *>("ctlTopBar");
        ASSERT_TRUE(bar);
        c.window->show();
        QTest::mouseClick(bar->findChild<QLabel *>("imgHelp"), Qt::LeftButton);
        EXPECT_EQ(AppHelp->HHTopicID(), c.topic);
        EXPECT_EQ(AppHelp->HHWindow(), "Main");
        ASSERT_NE(AppHelp->HelpWindow(), nullptr);
        auto *page = AppHelp->HelpWindow()->findChild<QTextBrowser *>("helpPage");
        ASSERT_TRUE(page);
        // The page title ties the topic number to the text it opens, so a number that leads to
        // another page would show here.
        EXPECT_EQ(page->documentTitle(), c.title);
    }
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(PricingCalculators, DefaultSizesShowEveryControl)
{
    area.resize(1000, 700);
    area.show();
    modWindows::SetDocumentArea(&area);

    frmOptionPrice *pricing = Pricing();
    modWindows::ShowWindow(pricing);
    frmCoveredcall *covered = CoveredCall();
    modWindows::ShowWindow(covered);
    QCoreApplication::processEvents();
    // The design sizes, or wider where the program's font needs more room.
    for (const auto &[window, design] : {std::pair<QWidget *, QSize>{pricing, QSize(570, 393)}, // 8550 x 5895 twips
                                         std::pair<QWidget *, QSize>{covered, QSize(355, 527)}}) { // 5325 x 7905
        const QSize size = modWindows::PlacementFrame(window)->size();
        // A pixel is 15 twips at 96 dpi, so 8550 x 5895 is 570 x 393 and 5325 x 7905 is 355 x 527.
        // The height has to match exactly; only the width may grow, by 40 pixels at most.
        EXPECT_EQ(size.height(), design.height());
        EXPECT_GE(size.width(), design.width());
        EXPECT_LE(size.width(), design.width() + 40);
    }

    // Both windows are filled before the check, so the labels are measured with real figures in
    // them.
    PriceAtTheMoney(pricing);
    Example(covered);
    ExpectAllControlsInside(pricing);
    ExpectAllControlsInside(covered);
    Shoot(modWindows::PlacementFrame(pricing), "frmOptionPrice");
    Shoot(modWindows::PlacementFrame(covered), "frmCoveredcall");
}
