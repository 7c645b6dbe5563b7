import QtQuick
import QtQuick.Dialogs
import Tarnwick.Desktop

// Qt's own file picker in a window of its own. The picker draws inside the window it is shown
// over, and a dialog's window is too small for it; this one is of a usable size within the
// screen's available area, modal over the window that opens it, in the application's colours,
// and it closes with the picker.
TarnwickWindow {
    id: host

    property alias pickerName: picker.objectName
    property alias pickerTitle: picker.title
    property alias fileMode: picker.fileMode
    property alias nameFilters: picker.nameFilters
    // The file to start from: its folder, with it selected.
    property alias selectedFile: picker.selectedFile

    // The files the user chose; a cancelled picker sends nothing.
    signal picked(var files)

    title: picker.title
    // The picker's list lays a pale tint of the highlight under its current row and writes the
    // row in the highlighted text colour: the text's own colour reads on that tint, and a deeper
    // blue in dark keeps a selection in its location line readable too.
    palette.highlight: Theme.dark ? "#0f6cbd" : Theme.accent
    palette.highlightedText: Theme.foreground
    width: Math.min(800, Screen.desktopAvailableWidth - 48)
    height: Math.min(560, Screen.desktopAvailableHeight - 80)
    minimumWidth: Math.min(480, width)
    minimumHeight: Math.min(360, height)

    // Qt's picker places its highlight by its own listing of the folder, which counts the files
    // its filter hides, so the highlight can land on another row than the file it opens with;
    // and a highlight it did not make itself (the first row of a folder) is not what Open takes.
    // The file to open with is highlighted here once the folder is listed, and Open always takes
    // the highlighted row.
    property string placing
    property Item fileList: null

    function pick(owner) {
        host.transientParent = owner;
        host.placing = String(picker.selectedFile);
        host.show();
        picker.open();
        Launcher.fillWithPopups(host, Theme.inputBackground);
        host.fileList = host.findList(host.contentItem.parent);
        host.follow();
    }

    function findList(item) {
        if (!item)
            return null;
        if (item.objectName === "fileDialogListView")
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = host.findList(item.children[i]);
            if (found)
                return found;
        }
        return null;
    }
    function follow() {
        const list = host.fileList as ListView;
        if (!list || !picker.visible)
            return;
        if (host.placing !== "") {
            const index = list.model.indexOf(host.placing);
            if (index >= 0) {
                host.placing = "";
                // Set here, the move counts as the user's: the picker takes the row's file.
                list.currentIndex = index;
                list.positionViewAtIndex(index, ListView.Center);
            }
        }
        const row = list.currentItem;
        if (row && row.dialog && row.dialog.selectedFile !== row.file)
            row.dialog.selectedFile = row.file;
    }
    // After the picker's own handling of the same change.
    Timer {
        id: following
        interval: 0
        onTriggered: host.follow()
    }
    Connections {
        target: host.fileList as ListView
        function onCountChanged() {
            following.restart();
        }
        function onCurrentItemChanged() {
            following.restart();
        }
    }

    Component.onCompleted: Launcher.prepareDialog(host)
    onWidthChanged: Launcher.fillWithPopups(host, Theme.inputBackground)
    onHeightChanged: Launcher.fillWithPopups(host, Theme.inputBackground)
    // Closed by its frame: the picker goes with it.
    onVisibleChanged: {
        if (!visible && picker.visible)
            picker.reject();
    }

    FileDialog {
        id: picker
        parentWindow: host
        onAccepted: {
            const files = picker.selectedFiles;
            host.close();
            host.picked(files);
        }
        onRejected: host.close()
    }
}
