src/vexlor_gui_autogen/timestamp: \
  /work/main/resources/vexlor.qrc \
  /work/main/src/CMakeLists.txt \
  /work/main/src/shell/FileType.cpp \
  /work/main/src/shell/FileType.h \
  /work/main/src/shell/NamedImages.cpp \
  /work/main/src/shell/NamedImages.h \
  /work/main/src/shell/SupportedFileTypes.cpp \
  /work/main/src/shell/SupportedFileTypes.h \
  /usr/bin/cmake
