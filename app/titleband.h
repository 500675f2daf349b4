// The title band along the top of the main frame: the logo, the disc indicator (one image of
// strip IDB_DISC_STRIP per disc), the annotation indicator (strip IDB_ANNOTATION_STRIP: plain,
// annotated), the page title
// and the current model, left to right, each with a recessed border, in bold Arial of 14
// points. User-interface thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QPixmap>
#include <QWidget>

class QLabel;

class TTitleBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int DISC_IMAGES = 16;
    static constexpr int ANNOTATION_IMAGES = 2;
    // The page title holds 255 characters.
    static constexpr std::size_t TITLE_LENGTH = 255;

    explicit TTitleBand(QWidget* parent = nullptr);

    // Image n of the disc strip (disc n + 1); -1 shows none.
    void SetDiscImage(int image);
    int DiscImage() const { return m_disc; }
    // Image 0 plain, 1 annotated.
    void SetAnnotationImage(int image);
    int AnnotationImage() const { return m_annotation; }
    void SetPageTitle(std::string_view title);
    std::string PageTitle() const;
    void SetModel(std::string_view model);
    std::string Model() const;

    // Bold Arial of 14 points: height -(14 x logical pixels per inch / 72), weight 700.
    static QFont BandFont();

    QLabel* DiscGadget() const { return m_discLabel; }
    QLabel* AnnotationGadget() const { return m_annotationLabel; }
    QLabel* TitleGadget() const { return m_title; }
    QLabel* ModelGadget() const { return m_model; }

protected:
    // Keeps the frame at least as wide as the band needs, so that its gadgets never overlap.
    bool event(QEvent* e) override;

private:
    static std::vector<QPixmap> SplitStrip(unsigned bitmapId, int count);

    std::vector<QPixmap> m_discs;
    std::vector<QPixmap> m_annotations;
    QLabel* m_logo = nullptr;
    QLabel* m_discLabel = nullptr;
    QLabel* m_annotationLabel = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_model = nullptr;
    int m_disc = -1;
    int m_annotation = 0;
};
