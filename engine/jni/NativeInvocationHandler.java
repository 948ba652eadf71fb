// The InvocationHandler behind engine::jni::Proxy: every call of an interface method goes to the
// native invoke0, which finds the C++ handler by its id. Compiled at build time and defined into the
// VM by engine/jni/Java.cpp, so no class path has to carry it.
package com.qz.jni;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;

public final class NativeInvocationHandler implements InvocationHandler {
  private final long id;

  public NativeInvocationHandler(long id) {
    this.id = id;
  }

  @Override
  public Object invoke(Object proxy, Method method, Object[] args) {
    // Object's own methods answer by identity, so proxies can sit in Java collections.
    if (method.getDeclaringClass() == Object.class) {
      switch (method.getName()) {
        case "equals":
          return proxy == args[0];
        case "hashCode":
          return System.identityHashCode(proxy);
        default:
          return "NativeProxy@" + Integer.toHexString(System.identityHashCode(proxy));
      }
    }
    Object result = invoke0(id, method.getName(), args);
    Class<?> type = method.getReturnType();
    // A handler that returned nothing (or has gone) must not make a primitive result throw.
    if (result == null && type.isPrimitive() && type != void.class) {
      if (type == boolean.class) return Boolean.FALSE;
      if (type == char.class) return Character.valueOf((char) 0);
      if (type == byte.class) return Byte.valueOf((byte) 0);
      if (type == short.class) return Short.valueOf((short) 0);
      if (type == long.class) return Long.valueOf(0);
      if (type == float.class) return Float.valueOf(0);
      if (type == double.class) return Double.valueOf(0);
      return Integer.valueOf(0);
    }
    return result;
  }

  private static native Object invoke0(long id, String method, Object[] args);
}
