/*
 * Draws the toolbar pictures and the program icon as vector paths into transparent pixmaps, so
 * they render sharply at any device pixel ratio. Image looks up a drawing function by index in a
 * table and paints it on an ImageSize canvas laid out on a 16 by 16 grid. ProgramPixmap scales the
 * 48-unit program drawing to the requested size, and ProgramIcon collects several sizes into one
 * QIcon.
 */
#include "app/qt/image_list.h"

#include <QPainter>
#include <QPainterPath>

namespace app {
namespace {

// Every picture is drawn on a 16 x 16 grid; lines of width 1 sit on half
// pixels so they cover whole device pixels at a ratio of 1.
const QColor kOutline(0x33, 0x33, 0x33);
const QColor kBlue(0x2f, 0x6f, 0xc4);
const QColor kDarkBlue(0x1b, 0x4a, 0x8a);

// A folder: the back with its tab, then the front flap drawn over it as a slanted quadrilateral
// reaching x = 15.5.
void DrawOpen(QPainter& p) {
  const QColor edge(0x9a, 0x6b, 0x12);
  QPainterPath back;
  back.moveTo(1.5, 13.5);
  back.lineTo(1.5, 3.5);
  back.lineTo(5.5, 3.5);
  back.lineTo(7.5, 5.5);
  back.lineTo(13.5, 5.5);
  back.lineTo(13.5, 13.5);
  back.closeSubpath();
  p.setPen(QPen(edge, 1));
  p.setBrush(QColor(0xe3, 0xa9, 0x3b));
  p.drawPath(back);
  const QPointF flap[] = {{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}};
  p.setBrush(QColor(0xfa, 0xd7, 0x7a));
  p.drawPolygon(flap, 4);
}

// The handle is drawn first so that the filled lens covers its inner end.
void DrawSearch(QPainter& p) {
  p.setPen(QPen(QColor(0x5a, 0x46, 0x30), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10.5, 10.5), QPointF(14, 14));
  p.setPen(QPen(kDarkBlue, 1.6));
  p.setBrush(QColor(0xdc, 0xeb, 0xfa));
  p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
}

void DrawEdit(QPainter& p) {
  // A pencil lying from the lower left (tip) to the upper right (eraser).
  p.translate(8, 8);
  p.rotate(-45);
  p.setPen(QPen(QColor(0x6b, 0x52, 0x00), 0.9));
  p.setBrush(QColor(0xf2, 0xc1, 0x2e));
  // The body runs from x = -3.5 to 4.5 and the eraser from 4.5 to 7.5. The wood narrows to the tip
  // at -8.2, and the lead covers its last 1.8 units.
  p.drawRect(QRectF(-3.5, -2.2, 8, 4.4));
  p.setBrush(QColor(0xe8, 0x7d, 0x8f));
  p.drawRect(QRectF(4.5, -2.2, 3, 4.4));
  const QPointF wood[] = {{-3.5, -2.2}, {-8.2, 0}, {-3.5, 2.2}};
  p.setBrush(QColor(0xf3, 0xd9, 0xa4));
  p.drawPolygon(wood, 3);
  const QPointF lead[] = {{-6.4, -0.85}, {-8.2, 0}, {-6.4, 0.85}};
  p.setPen(Qt::NoPen);
  p.setBrush(kOutline);
  p.drawPolygon(lead, 3);
}

void DrawView(QPainter& p) {
  QPainterPath eye;
  // Two quadratic curves form the almond outline. Iris, pupil and highlight are then filled over
  // one another without a pen.
  eye.moveTo(0.8, 8);
  eye.quadTo(8, 0.6, 15.2, 8);
  eye.quadTo(8, 15.4, 0.8, 8);
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(Qt::white);
  p.drawPath(eye);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(8, 8), 3.3, 3.3);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(6.9, 6.9), 0.8, 0.8);
}

// Two small pyramids, one row of whole pixels per step, so the edges stay sharp.
void DrawSortNeutral(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x8c, 0x8c, 0x8c));
  // Bar i is 2 + 2i wide, starting at x = 7 - i, so it stays centred on x = 8. Upper bars start at
  // y = 2 and lower bars at y = 13; for example, i = 4 gives 10-wide bars at y = 6 and y = 9.
  for (int i = 0; i < 5; ++i) {
    p.drawRect(QRectF(7 - i, 2 + i, 2 + 2 * i, 1));
    p.drawRect(QRectF(7 - i, 13 - i, 2 + 2 * i, 1));
  }
}

// A downward arrow on the left and three bars read from top to bottom:
// growing bars for "smaller first", shrinking bars for "larger first".
void DrawSortBars(QPainter& p, bool smallerFirst) {
  p.setPen(Qt::NoPen);
  p.setBrush(kOutline);
  // The shaft runs from y = 1 to 11, under the arrow head whose tip is at y = 15.
  p.drawRect(QRectF(2, 1, 2, 10));
  const QPointF head[] = {{0, 10}, {6, 10}, {3, 15}};
  p.drawPolygon(head, 3);
  p.setBrush(kBlue);
  const int lengths[] = {3, 6, 9};
  for (int i = 0; i < 3; ++i) {
    // Bar i sits at y = 2 + 5i. Smaller first takes lengths 3, 6, 9 from top to bottom; otherwise
    // it takes 9, 6, 3.
    const int length = lengths[smallerFirst ? i : 2 - i];
    p.drawRect(QRectF(7, 2 + 5 * i, length, 3));
  }
}

void DrawSave(QPainter& p) {
  QPainterPath disk;
  disk.moveTo(1.5, 1.5);
  disk.lineTo(12.5, 1.5);
  disk.lineTo(14.5, 3.5);
  disk.lineTo(14.5, 14.5);
  disk.lineTo(1.5, 14.5);
  disk.closeSubpath();
  p.setPen(QPen(kDarkBlue, 1));
  p.setBrush(kBlue);
  p.drawPath(disk);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xd9, 0xd9, 0xd9));
  p.drawRect(QRectF(4, 2, 7, 4));
  p.setBrush(kDarkBlue);
  p.drawRect(QRectF(8, 3, 2, 2));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3, 8, 10, 6));
  p.setBrush(QColor(0xb0, 0xc4, 0xde));
  p.drawRect(QRectF(4, 10, 8, 1));
  p.drawRect(QRectF(4, 12, 8, 1));
}

void DrawAbout(QPainter& p) {
  p.setPen(QPen(kDarkBlue, 1));
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7, 3.5, 2, 2));
  p.drawRect(QRectF(7, 6.5, 2, 6));
}

// The program icon on a 48 x 48 grid: a list of rows of shrinking length,
// sorted, with an orange arrow beside it.
void DrawProgram(QPainter& p) {
  // The sheet spans x = 13 to 45. Bars start at x = 18 every 7.5 units from y = 9 in alternating
  // blues, and the arrow runs down the left edge to its tip at y = 44.
  p.setPen(QPen(QColor(0x5a, 0x6a, 0x7a), 2));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(13, 3, 32, 42), 3, 3);
  p.setPen(Qt::NoPen);
  const int lengths[] = {24, 20, 16, 12, 8};
  for (int i = 0; i < 5; ++i) {
    p.setBrush(i % 2 ? QColor(0x6f, 0x9f, 0xdc) : kBlue);
    p.drawRect(QRectF(18, 9 + 7.5 * i, lengths[i], 4));
  }
  p.setBrush(QColor(0xf0, 0x8a, 0x1c));
  p.drawRect(QRectF(4, 6, 6, 26));
  const QPointF head[] = {{0, 30}, {14, 30}, {7, 44}};
  p.drawPolygon(head, 3);
}

QPixmap Canvas(int size, qreal devicePixelRatio) {
  // The pixmap holds size times the ratio in device pixels but reports size logical pixels; size
  // 16 at ratio 2 gives 32 by 32. The transparent fill lets only the drawing show.
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QPixmap TImageList::Image(int index, qreal devicePixelRatio) {
  using TDraw = void (*)(QPainter&);
  // Entries follow the index order Image accepts. The sort-bar lambdas capture nothing, so they
  // convert to the plain function pointer type.
  static const TDraw draws[ImageCount] = {
      DrawOpen,
      DrawSearch,
      DrawEdit,
      DrawView,
      DrawSortNeutral,
      [](QPainter& p) { DrawSortBars(p, true); },
      [](QPainter& p) { DrawSortBars(p, false); },
      DrawSave,
      DrawAbout,
  };
  // An index outside the table yields a null pixmap.
  if (index < 0 || index >= ImageCount) return QPixmap();
  QPixmap pixmap = Canvas(ImageSize, devicePixelRatio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draws[index](painter);
  return pixmap;
}

QPixmap TImageList::ProgramPixmap(int size, qreal devicePixelRatio) {
  QPixmap pixmap = Canvas(size, devicePixelRatio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Maps the 48-unit drawing onto size logical pixels; for size 16 the factor is one third.
  painter.scale(size / 48.0, size / 48.0);
  DrawProgram(painter);
  return pixmap;
}

QIcon TImageList::ProgramIcon() {
  QIcon icon;
  // Each listed size is drawn separately, so the icon holds a pixmap made for that size.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ProgramPixmap(size));
  return icon;
}

}  // namespace app
