// The toast list of a page: added with a default duration, removed by timer or by the user.
import { ref, type Ref } from "vue";

export type NotificationType = "success" | "error" | "warning" | "info";

export interface NotificationInput {
  type: NotificationType;
  title: string;
  message?: string;
  duration?: number | null;
}

export interface Notification extends NotificationInput {
  id: string;
  duration: number;
}

export const DEFAULT_NOTIFICATION_MS = 5000;

export interface Notifications {
  notifications: Ref<Notification[]>;
  addNotification(input: NotificationInput): Notification;
  removeNotification(id: string): void;
}

export function createNotifications(): Notifications {
  const notifications = ref<Notification[]>([]);

  function removeNotification(id: string): void {
    notifications.value = notifications.value.filter((n) => n.id !== id);
  }

  function addNotification(input: NotificationInput): Notification {
    const notification: Notification = {
      ...input,
      id: crypto.randomUUID(),
      duration: input.duration ?? DEFAULT_NOTIFICATION_MS,
    };
    notifications.value.push(notification);
    if (notification.duration > 0) {
      setTimeout(() => removeNotification(notification.id), notification.duration);
    }
    return notification;
  }

  return { notifications, addNotification, removeNotification };
}
