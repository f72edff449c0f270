#pragma once
// The Export Map dialog: a save-file dialog with an option panel below the
// file list (resolution and the picture's size in pixels, world file,
// colours, compression, JPEG quality, grey scale). The option controls
// follow the chosen file type. Resolution, quality and grey scale are
// offered again by the next dialog while the program runs.
#include <QFileDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;

class CExpMapDialog : public QFileDialog {
    Q_OBJECT
public:
    // Filter indices (1-based, in the order of the filter list).
    enum Filter { kSvg = 1, kEmf, kBmp, kJpeg, kPng, kTiff, kGif, kPdf };

    // baseSize: the picture's pixels at 96 dots per inch (unrounded, so that
    // the sizes shown are those the export makes).
    CExpMapDialog(const QString& fileName, QSizeF baseSize, bool worldFileAllowed, QWidget* parent = nullptr);

    // The filter list ("SVG Files (*.svg)|*.svg|...||").
    static QString filterText();
    // The remembered values (96, 90 and off when the program starts).
    static int rememberedResolution();
    static int rememberedQuality();
    static bool rememberedGrayscale();
    static void forgetRemembered();

    int filterIndex() const;
    // Chooses a filter as the user does.
    void selectFilterIndex(int index);

    // Choices (read from the controls when the dialog closes).
    int resolution = 96;
    int width = 0;
    int height = 0;
    bool worldFile = false;
    bool worldFileAllowed = true;
    int colourIndex = 0;
    int compressionIndex = 0;
    int quality = 90;
    bool grayscale = false;

    // The controls, for the command and its tests.
    QSpinBox* resolutionBox() const { return resolution_; }
    QLineEdit* widthBox() const { return width_; }
    QLineEdit* heightBox() const { return height_; }
    QCheckBox* worldFileBox() const { return worldFile_; }
    QComboBox* colourList() const { return colour_; }
    QComboBox* compressionList() const { return compression_; }
    QSlider* qualitySlider() const { return quality_; }
    QCheckBox* grayscaleBox() const { return grayscale_; }

    void done(int result) override;

    void OnInitDialog();
    void OnTypeChange();
    void OnUpdateResolution();
    void OnSelChangeCompression();
    void OnHScroll();
    void OnDestroy();

private:
    void showSize();

    QSizeF base_;
    int lastFilterIndex_ = -1;
    double widthPerDpi_ = 0;
    double heightPerDpi_ = 0;
    bool initialised_ = false;
    QStringList filters_;

    QSpinBox* resolution_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QCheckBox* worldFile_ = nullptr;
    QLabel* colourLabel_ = nullptr;
    QComboBox* colour_ = nullptr;
    QLabel* compressionLabel_ = nullptr;
    QComboBox* compression_ = nullptr;
    QLabel* qualityLabel_ = nullptr;
    QSlider* quality_ = nullptr;
    QLabel* qualityNumber_ = nullptr;
    QCheckBox* grayscale_ = nullptr;
};
