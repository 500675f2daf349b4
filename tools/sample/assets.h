// The drawn files of the sample catalogue: PDF documents (QPdfWriter) and PNG pictures
// (QImage), made with QPainter from the catalogue model. Needs a QGuiApplication (the
// offscreen platform will do). Each function draws one file from its inputs alone, so
// files can be drawn on several threads at once; the bytes are the same on every run.
#pragma once

#include "tools/sample/catalogue.h"

#include <QByteArray>
#include <QPainterPath>
#include <QRectF>
#include <map>
#include <string>

namespace sample {

QByteArray drawServiceManual(const Catalogue& c, const Family& f, const Volume& v);
QByteArray drawOperatingInstructions(const Catalogue& c, const Family& f);
QByteArray drawConnections(const Catalogue& c, const Family& f);
QByteArray drawBulletin(const Catalogue& c, const Bulletin& b, bool german);
QByteArray drawWaveformDocument(const Family& f, const Waveform& w);
QByteArray drawTechnicalGuide(const Catalogue& c, const Catalogue::Manual& m);
QByteArray drawMiscDocument(const MiscDocument& m);
QByteArray drawHelp(const Catalogue& c);
QByteArray drawMiscInfo(const Catalogue& c);

QByteArray drawPhotograph(const Catalogue& c, const Product& p);
QByteArray drawPinLayout(const std::string& key);
QByteArray drawWaveformPicture(const Waveform& w);

// The trace of a waveform of the given shape (0-5) across r: `periods` periods in `steps`
// line segments, levels -1 to 1 spanning r from its bottom to its top.
QPainterPath waveformTrace(int shape, const QRectF& r, int steps, double periods);

// Every file of the catalogue, drawn on `threads` threads. Keys: "SM:<ref>", "OI:<ref>",
// "CN:<ref>", "SB:<name>", "SBG:<name>", "WP:<picture>", "TG:<ref>", "MI:<ref>",
// "HELP:tecora", "HELP:miscinf", "PH:<photo key>", "PIN:<picture>", "WPNG:<picture>".
std::map<std::string, QByteArray> drawAll(const Catalogue& c, int threads);

} // namespace sample
