// One row of the layout chooser: the layout's name and its picture. A double
// click on the row or on either label applies the layout through the
// chooser dialog that holds the list.
#pragma once

#include <QLabel>
#include <QWidget>

class LayoutLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LayoutLabel(QWidget* parent = nullptr);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class LayoutChooserRow : public QWidget {
  Q_OBJECT

 public:
  LayoutChooserRow(const QString& text, const QString& imagePath, QWidget* parent = nullptr);

  LayoutLabel* imageLabel() const { return m_image; }
  LayoutLabel* textLabel() const { return m_text; }

  // Calls applyLayout() on the nearest ancestor that has it (the chooser
  // dialog); false when there is none.
  static bool ApplyLayoutFrom(QObject* start);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  LayoutLabel* m_image;
  LayoutLabel* m_text;
};
