src/vexlor_core_autogen/timestamp: \
  /work/main/resources/vexlor.qrc \
  /work/main/src/CMakeLists.txt \
  /work/main/src/core/ByteBuffer.h \
  /usr/bin/cmake
