// The Qt-free part of the text view is added in this folder.
