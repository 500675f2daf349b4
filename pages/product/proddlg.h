// ProductDialog: the product information page (IDD_PRODUCT_INFO) of the current product: its
// specifications, its documents, the accessories and systems that go with it for a sales
// destination, and its photograph, one view at a time under five radio buttons. The shell makes
// a new page each time product information is opened from another page, with the view asked for
// (the view buttons IDC_SPECIFICATIONS, IDC_DOCUMENTS, IDC_ACCESSORIES, IDC_SYSTEMS,
// IDC_PHOTOGRAPH); only
// that view is ever selected by the page itself, and a view without content is disabled.
// Activate refills the page when the current product is not the one shown. From the accessory
// and system lists a linked model can be made the current product ("Use as model...", or chosen
// from its own links with "Other models/accessories..."). The page puts the product's
// service-manual and connections references into the product context (RefreshDocuments).
// The page is made and destroyed by the shell while the data manager exists.
// User-interface thread only.
#pragma once

#include "pages/localdlg.h"
#include "pages/product/prodinfo.h"
#include "resources/ids.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QFont>

class TContextListBox;
class TReadOnlyEdit;
class tMemFile;
namespace ui {
class BitmapWindow;
}

class ProductDialog : public TLocalDialog {
    Q_OBJECT
public:
    static constexpr unsigned TEMPLATE = IDD_PRODUCT_INFO;
    // No product shown yet.
    static constexpr std::uint32_t NO_PRODUCT = 0xFFFFFFFF;

    ProductDialog(TPageShell& shell, QWidget* parent, int view);
    ~ProductDialog() override;

    // Refills the page when the current product is not the one shown; publishes the current
    // model as the annotation key either way.
    void Activate() override;

    int View() const { return m_view; }
    std::uint32_t ShownProduct() const { return m_shown; }

    // Called by the shell before the commands that open the product's documents: fills the
    // document list of the current product and sets the product context's service-manual and
    // connections references to its own.
    virtual void RefreshDocuments();

    // The page's steps, as its controls and menus raise them.
    void ShowView(int radio);
    void DestinationChosen();
    void ButtonStates();
    void UseAsModel();
    void OtherModels();
    void ViewDocument();
    void OrderDocument();
    void Print();

    // Who takes the order of a document as a part (the part information dialog, with part
    // number, quantity and comment); without one the command beeps.
    using OrderHandler =
        std::function<void(QWidget* owner, const std::string& partNumber,
                           const std::string& quantity, const std::string& comment)>;
    static void SetOrderHandler(OrderHandler handler);

    TContextListBox& DocumentList() const { return *m_documents; }
    TContextListBox& AccessoryList() const { return *m_accessories; }
    TContextListBox& SystemList() const { return *m_systems; }
    TReadOnlyEdit& SpecificationEdit() const { return *m_specs; }
    ui::BitmapWindow* Picture() const;

protected:
    void setupWindow() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Fill();
    void ApplyRadioRule(int radio, bool enabled);
    void FillLinks(const std::string& destination);
    void ShowPhotograph(const std::string& key);
    // Shrinks the lists to their rows; with relayout they first get their laid-out size back.
    void FitLists(bool relayout);
    // The accessory or the system list when one of them is shown (the accessories first).
    TContextListBox* VisibleLinkList() const;
    TableSelink* LinkTable(const TContextListBox* list) const;
    void MakeCurrent(std::uint32_t recNo, const std::string& model);
    bool DocumentsShown() const;
    int SelectedDocumentData() const;
    std::string SelectedDocumentField(int field) const;

    int m_view;
    std::uint32_t m_shown = NO_PRODUCT;
    prodinfo::ProductFacts m_product;
    TReadOnlyEdit* m_specs;
    TContextListBox* m_documents;
    TContextListBox* m_accessories;
    TContextListBox* m_systems;
    std::unique_ptr<tMemFile> m_photo;
    QFont m_descriptionFont;
    QFont m_listFont;
    bool m_fitting = false;
};
