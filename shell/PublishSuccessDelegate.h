// Shows the address of a published page with a link and a button that
// copies it. The address comes from the service: it is shown escaped, and
// the link opens only an http or https address.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

#include <string>

class DispatcherManager;
class QLabel;
class QPushButton;

class PublishSuccessDelegate : public QDialog {
  Q_OBJECT

 public:
  PublishSuccessDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~PublishSuccessDelegate() override;

  QLabel* linkLabel() const { return m_link; }
  const std::string& url() const { return m_url; }

 public slots:
  void setSuccessUrl(const std::string& url);
  void copyLinkURL();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void openLink(const QString& link);

  DispatcherManager* m_dispatcher;
  QLabel* m_link = nullptr;
  QPushButton* m_copy = nullptr;
  std::string m_url;
};
