# The JDK the build uses: javac for the Java bridge's own class and the sample SDK agent, jni.h for
# the bridge. Debian's OpenJDK 17 is preferred when no JAVA_HOME is given (the machine may carry
# other JDKs). Nothing links libjvm: the bridge opens it at run time.
if(NOT DEFINED ENV{JAVA_HOME} AND NOT JAVA_HOME)
  file(GLOB _qz_debian_jdk LIST_DIRECTORIES true /usr/lib/jvm/java-17-openjdk-*)
  list(FILTER _qz_debian_jdk EXCLUDE REGEX "-common$")
  if(_qz_debian_jdk)
    list(GET _qz_debian_jdk 0 JAVA_HOME)
  endif()
endif()
find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)
# The JDK's folder: javac's, links resolved (/usr/bin/javac is an alternatives link).
get_filename_component(_qz_javac "${Java_JAVAC_EXECUTABLE}" REALPATH)
get_filename_component(QZ_JAVA_HOME "${_qz_javac}" DIRECTORY)
get_filename_component(QZ_JAVA_HOME "${QZ_JAVA_HOME}" DIRECTORY)
find_path(QZ_JNI_INCLUDE_DIR jni.h HINTS ${QZ_JAVA_HOME}/include NO_DEFAULT_PATH REQUIRED)
set(QZ_JNI_INCLUDE_DIRS ${QZ_JNI_INCLUDE_DIR} ${QZ_JNI_INCLUDE_DIR}/linux)
