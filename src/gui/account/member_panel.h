#pragma once

// MemberPanel: the logged-in member's name and level, "我的书架" and the
// "退出登陆" link. Built from MemberPanel.ui; AccountPanels places it on the
// main window.

#include <QGroupBox>

#include <memory>

namespace Ui {
class MemberPanel;
}

class MemberPanel final : public QGroupBox {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MemberPanel)

 public:
  explicit MemberPanel(QWidget* parent);
  ~MemberPanel() override;

  // Starts a job that fetches the site's member block and shows the name and
  // level it holds (as plain text: the site chose them).
  void LoadMemberInfo();

 signals:
  void logoutReleased();

 private:
  friend struct FormSeam;
  std::unique_ptr<Ui::MemberPanel> ui_;
};
